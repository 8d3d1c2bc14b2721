#pragma once
// The real OBS Studio and RTMP ingest that the test harness started for the
// tests labelled `obs`.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace prueba {

struct ObsReal {
    std::string url;            // ws://127.0.0.1:<port>
    std::string contrasena;     // generated for this run
    std::string rtmp;           // rtmp://127.0.0.1:<port>/live
    int puerto = 0;
    std::string grabaciones;    // OBS's recording folder
    std::string registro_rtmp;  // the ingest's log: one "publish: name='<key>'" line per stream
};

// Reads what the harness wrote (in the build folder's obs-prueba, or in the
// folder named by the environment variable DAVID_OBS_PRUEBA); a missing
// harness fails the calling test (never skips it).
ObsReal obs_real();
// The same for another harness folder: a test that may end OBS starts one of
// its own there (guion_del_arnes() iniciar CARPETA) instead of risking the
// one every other test shares.
ObsReal obs_real(const std::string& carpeta);

// The harness's folder (build/obs-prueba, or DAVID_OBS_PRUEBA), its script
// (tests/harness/obs.sh), and one of the script's actions run on that folder
// ("cerrar-obs", "abrir-obs"): true when it ended well.
std::string carpeta_del_arnes();
std::string guion_del_arnes();
bool arnes(const char* accion);
// One of the script's actions on another harness folder, with extra
// environment variables ("NOMBRE=valor").
bool arnes(const char* accion, const std::string& carpeta, const std::vector<std::string>& entorno = {});

// The harness's OBS process: the one named obs whose HOME is the harness's own
// (other build folders may run an OBS of their own at the same time); 0 when
// it is not running.
pid_t pid_obs();
// Its resident memory in bytes (VmRSS in /proc), 0 when it cannot be read.
std::uint64_t memoria_obs();

// OBS frozen (SIGSTOP) for as long as this lives: whatever happens in the
// test, OBS runs again (SIGCONT) when it goes.
struct Congelado {
    pid_t pid;
    explicit Congelado(pid_t p);
    ~Congelado();
    Congelado(const Congelado&) = delete;
    Congelado& operator=(const Congelado&) = delete;
};

}  // namespace prueba
