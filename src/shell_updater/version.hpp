#pragma once
// Program versions as the update feed writes them: MAJOR.MINOR.PATCH with an
// optional pre-release after "-" (lower than the release itself) and build
// data after "+" (ignored when comparing).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell_updater {

struct Version {
    unsigned long long mayor = 0, menor = 0, parche = 0;
    std::vector<std::string> previa;  // pre-release identifiers; empty for a release
};

std::optional<Version> leer_version(std::string_view texto);

// <0, 0, >0 as a is older, the same as, newer than b.
int comparar(const Version& a, const Version& b);

}  // namespace shell_updater
