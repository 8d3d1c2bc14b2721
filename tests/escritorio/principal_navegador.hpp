#pragma once
// The main of a web-engine test binary: the engine's sandbox off when run as
// root (as the program does, as in CI: the sandbox needs a normal user), one
// shared GL context, the application, and the run's own temporary folder,
// removed when the tests are done, with the views' shared profile.

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "navegador.hpp"

namespace prueba {

inline int correr_pruebas_navegador(int argc, char** argv, std::unique_ptr<QTemporaryDir>& carpeta) {
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    carpeta = std::make_unique<QTemporaryDir>();
    if (!carpeta->isValid()) return 2;
    const int r = RUN_ALL_TESTS();
    cerrar_motor();
    carpeta.reset();
    return r;
}

}  // namespace prueba
