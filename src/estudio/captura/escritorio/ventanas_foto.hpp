#pragma once
// The capture windows of the design photos, on Qt WebEngine: one view per
// photo, made, driven and destroyed on the main thread.
//
// Each view has its own off-the-record profile: nothing of it is kept on disk,
// so there is no shared data folder two captures (or two users) could meet in.
// It carries no bridge to the program, and it fetches nothing but the page
// itself and what the page embeds (data: addresses): any other request is
// blocked, whatever the page asks for.
//
// The two DevTools methods the capture uses are answered by the view itself:
// the metrics override sizes the view to the design times its scale with the
// page zoomed by that scale (so the page lays out at the design's CSS size),
// and answers once the page reports that size; the screenshot waits for the
// page's fonts and for a frame painted after them to reach the view, grabs
// the view and answers the JPEG in Base64 as the protocol does.

#include <memory>

#include "estudio/captura/captura.hpp"

class QObject;

namespace estudio::captura::escritorio {

// The shell's side of the capture; call on the main thread. `ancla` is the
// object whose thread runs the windows (the application).
std::shared_ptr<Ventanas> crear_ventanas(QObject* ancla);

// Installs it for the capture, once, at start-up.
void instalar(QObject* ancla);

}  // namespace estudio::captura::escritorio
