#pragma once
// One HTTP reply read whole: a cap on its body and one time limit over the
// whole exchange, so a peer that stalls, sends half a body or an endless one
// is cut off instead of holding the caller.

#include <QCoroTask>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

class QNetworkReply;

namespace lib {

struct CuerpoHttp {
    std::optional<int> estado;  // none: no answer head was heard
    std::string cuerpo;         // empty when `grande`
    bool grande = false;        // the body passed the cap: the exchange was aborted
    bool vencido = false;       // the limit ran out first: the exchange was aborted
};

// Waits until `respuesta` finishes (or the limit aborts it) and gathers its
// body. The reply stays the caller's, who reads its error() afterwards.
QCoro::Task<CuerpoHttp> leer_respuesta(QNetworkReply* respuesta, std::size_t maximo,
                                       std::chrono::milliseconds limite);

// Whether a reply's network error (QNetworkReply::NetworkError, as int) means
// the answer did not arrive whole. Errors from 200 up are HTTP error statuses
// whose body came complete.
bool cuerpo_cortado(int error);

// Tells OpenSSL, before anything else in the process uses it, not to free its
// state from an exit handler. That handler frees the thread-local state of
// every thread at once and takes for granted that they have all ended, but
// Qt's network threads (one per QNetworkAccessManager) are never joined: Qt
// counts one as finished before its OpenSSL state is freed by the thread
// itself, so a process that leaves right after a TLS exchange frees that
// state twice and aborts ("double free or corruption"). Called first thing
// in every process that speaks TLS; the memory goes back with the process.
void tls_sin_limpieza_al_salir();

}  // namespace lib
