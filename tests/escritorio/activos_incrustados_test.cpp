// The table that the build embedded from the front end's dist/.

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>

#include "contexto/activos.hpp"

namespace {

// Gives the digest in the form a Content-Security-Policy lists it: quotes, the algorithm, then
// base64 of the raw 32 bytes. Those become 44 characters plus the NUL that EVP_EncodeBlock
// appends, which fits in 64 and ends the string.
std::string hash_de(const std::string& plano) {
    unsigned char resumen[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(plano.data()), plano.size(), resumen);
    unsigned char b64[64] = {};
    EVP_EncodeBlock(b64, resumen, SHA256_DIGEST_LENGTH);
    return "'sha256-" + std::string(reinterpret_cast<char*>(b64)) + "'";
}

std::string minusculas(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Two orders are checked. The files go by raw path, so "/Z.js" comes before "/a.js"; the script
// hashes go by lowercase path, so there "/a.js" comes first.
TEST(ActivosIncrustados, CadaGuionTieneSuHashEnOrdenDeRutaSinMayusculas) {
    const auto tabla = contexto::tabla_incrustada();
    std::vector<std::pair<std::string, std::string>> esperados;  // lowercase path, hash
    for (const auto& a : tabla.archivos) {
        auto plano = contexto::descomprimir(a);
        ASSERT_TRUE(plano.ok()) << a.ruta;
        EXPECT_EQ(plano->size(), a.largo_plano) << a.ruta;
        if (a.ruta.ends_with(".js")) esperados.emplace_back(minusculas(a.ruta), hash_de(*plano));
    }
    ASSERT_FALSE(esperados.empty());
    std::stable_sort(esperados.begin(), esperados.end());
    // Must stop the test on a mismatch, since the loop below indexes both lists with one counter.
    ASSERT_EQ(tabla.hashes_guiones.size(), esperados.size());
    for (std::size_t i = 0; i < esperados.size(); ++i) EXPECT_EQ(tabla.hashes_guiones[i], esperados[i].second) << esperados[i].first;
    EXPECT_TRUE(std::is_sorted(tabla.archivos.begin(), tabla.archivos.end(),
                               [](const auto& x, const auto& y) { return x.ruta < y.ruta; }));
}

TEST(ActivosIncrustados, LaPaginaLlevaLaPoliticaYLosGuionesNo) {
    const auto tabla = contexto::tabla_incrustada();
    // The second path names no embedded file: a route of the app has to answer with the same index
    // page.
    for (const char* ruta : {"/", "/una/ruta/de/la/app"}) {
        auto pagina = contexto::servir(tabla, ruta);
        ASSERT_TRUE(pagina.ok()) << ruta;
        EXPECT_EQ(pagina->ruta, "/index.html");
        EXPECT_EQ(pagina->mime, "text/html");
        const auto meta = pagina->cuerpo.find("<meta http-equiv=\"Content-Security-Policy\"");
        ASSERT_NE(meta, std::string::npos);
        // Searching from one past the start of "<head>" finds the next tag opened after it. The
        // policy must be that tag, because a meta policy does not govern content that precedes it.
        EXPECT_EQ(pagina->cuerpo.find('<', pagina->cuerpo.find("<head>") + 1), meta) << "not the head's first element";
        EXPECT_NE(pagina->cuerpo.find(std::string(tabla.hashes_guiones[0])), std::string::npos);
        EXPECT_NE(pagina->cuerpo.find("<div id=\"root\"></div>"), std::string::npos);
    }
    for (const auto& a : tabla.archivos) {
        if (!a.ruta.ends_with(".js")) continue;
        auto guion = contexto::servir(tabla, a.ruta);
        ASSERT_TRUE(guion.ok());
        EXPECT_EQ(guion->mime, "text/javascript");
        // An unchanged size shows that the policy is inserted into the page alone.
        EXPECT_EQ(guion->cuerpo.size(), a.largo_plano);
        EXPECT_EQ(guion->cuerpo.find("Content-Security-Policy"), std::string::npos);
    }
}

}  // namespace
