import { render } from "preact";
import { App } from "./App";
import "./estilos.css";

const raiz = document.getElementById("root");
if (raiz) render(<App />, raiz);
