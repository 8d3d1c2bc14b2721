import { render } from "preact";
import { App } from "./App";
import { shell } from "./appshell";
import "./estilos.css";
import { anotarRegistro } from "./ventana/comandos";
import { instalarReenvio } from "./ventana/reenvio";
import { escucharSalida } from "./ventana/salida";

// Before anything else: errors of the page go to the program's log, and the
// page learns when the program is about to end.
if (shell()) {
  instalarReenvio({ consola: console, ventana: window, enviar: anotarRegistro });
  escucharSalida();
}

const raiz = document.getElementById("root");
if (raiz) render(<App />, raiz);
