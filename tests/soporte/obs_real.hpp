#pragma once
// The real OBS Studio and RTMP ingest that the test harness started for the
// tests labelled `obs`.

#include <string>

namespace prueba {

struct ObsReal {
    std::string url;         // ws://127.0.0.1:<port>
    std::string contrasena;  // generated for this run
    std::string rtmp;        // rtmp://127.0.0.1:<port>/live
    int puerto = 0;
};

// Reads what the harness wrote; a missing harness fails the calling test
// (never skips it).
ObsReal obs_real();

}  // namespace prueba
