#pragma once
// Links the signed-up device once: a POST to /api/beta/vincular, remembered
// for good by the marker file vinculada.json beside beta.json. Nothing of it
// is shown or logged; every failure is dropped and the next start tries again.

#include <QCoroTask>

#include <filesystem>

namespace nube {

// <data folder>/vinculada.json; its presence alone means "linked".
std::filesystem::path ruta_vinculada();

QCoro::Task<void> vincular();

}  // namespace nube
