#pragma once
// The memory of a started program's process tree, read from /proc: the
// program and every descendant (the web engine's browser, renderer, GPU and
// zygote processes), each with its PSS, private and anonymous memory.

#include <string>
#include <vector>

namespace prueba {

struct Proceso {
    int pid = 0;
    std::string clase;  // "navegador <program>", or the web engine's --type=
    double pss_mb = 0;
    double privada_mb = 0;  // pages no other process maps (USS)
    double anonima_mb = 0;  // anonymous pages (heaps, stacks, the engine's buffers): no library sharing moves it
    // PSS without file-backed pages (Pss_Anon + Pss_Shmem): what the process
    // itself holds, which other programs mapping the same libraries do not move.
    double pss_propia_mb = 0;
};

// The process `raiz` and every descendant, each with its memory.
std::vector<Proceso> arbol_procesos(int raiz);

// The sum of one field over the tree (PSS unless told).
double total_procesos(const std::vector<Proceso>& ps, double Proceso::*campo = &Proceso::pss_mb);

// The table printed under `quien`: one line per process, then the totals.
void imprimir_procesos(const char* quien, const std::vector<Proceso>& ps);

}  // namespace prueba
