// The unit tests' main: runs every test with the C library in Spanish, as the
// program runs for a streamer whose Linux speaks Spanish (Qt's application
// object calls setlocale(LC_ALL, "") from the environment), so that a number
// read or written through the locale shows up as "6,5" in some test.
//
// The locale is put in the environment, not only selected here: a test that
// makes a QCoreApplication selects it again from the environment, and the
// helper programs the tests start inherit it. Without the locale every test
// fails saying so (scripts/dependencias.sh generates it): a run that silently
// fell back to "C" would check nothing. DAVID_IDIOMA_PRUEBAS names another
// locale to run them in (its decimal separator is then not checked).
//
// Each test starts with no secret known to the redactor: the code under test
// hands it the tokens and passwords it sees, and in one process holding every
// test one test's secrets would hide words in the texts of the tests after it.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/redactor.hpp"

namespace {

constexpr const char* ESPANOL = "es_ES.UTF-8";

std::string elegir_idioma() {
    const char* otro = std::getenv("DAVID_IDIOMA_PRUEBAS");
    const std::string idioma = otro && *otro ? otro : ESPANOL;
    ::setenv("LC_ALL", idioma.c_str(), 1);
    ::setenv("LANG", idioma.c_str(), 1);
    if (std::setlocale(LC_ALL, "") == nullptr)
        return "el idioma " + idioma + " no existe en esta máquina (bash scripts/dependencias.sh genera " + ESPANOL + ")";
    if (idioma == ESPANOL && std::strcmp(std::localeconv()->decimal_point, ",") != 0)
        return "el idioma " + idioma + " no usa la coma decimal aquí";
    return {};
}

class SinIdioma : public ::testing::Environment {
public:
    explicit SinIdioma(std::string por_que) : por_que_(std::move(por_que)) {}
    void SetUp() override { FAIL() << "Las pruebas corren en español y " << por_que_; }

private:
    std::string por_que_;
};

class SinSecretosHeredados : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { lib::olvidar_secretos(); }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string falta = elegir_idioma();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SinSecretosHeredados);
    if (!falta.empty()) {
        std::fprintf(stderr, "\n*** pruebas_unidad: %s ***\n\n", falta.c_str());
        ::testing::AddGlobalTestEnvironment(new SinIdioma(falta));
    }
    return RUN_ALL_TESTS();
}
