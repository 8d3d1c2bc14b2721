// Photos of design pages by the real web engine, off screen under Xvfb, and
// looked at: the image's size, that it is not blank, and the colours and the
// text where the page puts them.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "estudio/a_medida/guardar.hpp"
#include "estudio/a_medida/pagina.hpp"
#include "estudio/captura/captura.hpp"
#include "estudio/captura/prueba_fotos.hpp"
#include "chat/comandos.hpp"
#include "fakes/modelo/kit_guion.hpp"
#include "fakes/modelo/modelo_falso.hpp"
#include "lib/despacho.hpp"
#include "lib/estados.hpp"
#include "plataforma/reloj.hpp"
#include "soporte/poner_variable.hpp"
#include "estudio/captura/escritorio/ventanas_foto.hpp"
#include "soporte/tarea.hpp"

namespace cap = estudio::captura;

namespace {

// Holds the pages the tests write. main creates it before the tests run and releases it while the
// application still exists.
std::unique_ptr<QTemporaryDir> carpeta;

// Writes a page into the shared folder and returns its path. A repeated name replaces the earlier
// page, and the file is closed before returning so that the engine reads all of it.
std::string pagina(const QString& nombre, const std::string& html) {
    const QString ruta = QDir(carpeta->path()).filePath(nombre);
    QFile f(ruta);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(html.data(), static_cast<qint64>(html.size()));
    f.close();
    return ruta.toStdString();
}

// Takes one photo and decodes it. The image measures the viewport times the scale: 1920×1080 at
// 0.5 gives 960×540. A failed photo is recorded as a test failure and gives a null image, so
// callers assert on isNull() before measuring.
QImage foto(const std::string& ruta, std::uint32_t ancho, std::uint32_t alto, double escala,
            const std::string& fragmento = {}, std::string* error = nullptr) {
    auto url = cap::url_de_archivo(ruta, fragmento);
    EXPECT_TRUE(url);
    auto r = prueba::correr(cap::foto_de_pieza({*url, ancho, alto, escala, false}), std::chrono::seconds(60));
    if (!r.ok()) {
        if (error) *error = r.error();
        ADD_FAILURE() << r.error();
        return {};
    }
    // Every JPEG starts with these two bytes.
    EXPECT_EQ(r->substr(0, 2), std::string("\xFF\xD8")) << "not a JPEG";
    return QImage::fromData(reinterpret_cast<const uchar*>(r->data()), static_cast<int>(r->size()), "JPEG");
}

// The average colour of a rectangle, as (r, g, b).
std::array<int, 3> media(const QImage& img, QRect r) {
    // The rectangle must cover at least one pixel, because the sums are divided by the count.
    // QRect's right() and bottom() are inclusive, hence the <= in both loops.
    long s[3] = {0, 0, 0};
    long n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            s[0] += c.red();
            s[1] += c.green();
            s[2] += c.blue();
            ++n;
        }
    return {static_cast<int>(s[0] / n), static_cast<int>(s[1] / n), static_cast<int>(s[2] / n)};
}

// Compares channel by channel, leaving room for JPEG loss: (200, 10, 5) is close to (221, 0, 0),
// with differences of 21, 10 and 5, while a single channel off by 25 is not.
bool cerca(std::array<int, 3> a, std::array<int, 3> b, int tol = 24) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tol) return false;
    return true;
}

// Dark pixels in a rectangle of a light page: the ink of its text.
int tinta(const QImage& img, QRect r) {
    // Only meaningful on a light ground: the red band (221, 0, 0) has a qGray of 75, below the
    // limit of 100, so it would count as ink too.
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(img.pixel(x, y)) < 100) ++n;
    return n;
}

// A 1920×1080 design: a red band at the top, a blue square at the bottom
// right, a large black word in the middle, and a fragment that turns the
// page's background green.
const std::string kPantalla = R"(<!doctype html><html><head><meta charset="utf-8"><style>
html,body{margin:0;width:1920px;height:1080px;background:#fff;overflow:hidden}
#banda{position:absolute;left:0;top:0;width:1920px;height:200px;background:#d00}
#cuadro{position:absolute;right:0;bottom:0;width:400px;height:400px;background:#00c}
#texto{position:absolute;left:600px;top:450px;font:bold 140px sans-serif;color:#000}
body.quieto{background:#0a0}
</style></head><body><div id="banda"></div><div id="cuadro"></div><div id="texto">EMPEZAMOS</div>
<script>if (location.hash === '#quieto=raid') document.body.classList.add('quieto');</script></body></html>)";

// Sample rectangles are in photo pixels, half the design's, and stay inside each shape to avoid
// its edges. The square covers 1520..1920 × 680..1080 in the design, so 760..960 × 340..540 here,
// and the sample spans 780..949 × 360..529.
TEST(CapturaReal, PaginaEnteraAEscalaMediaConSusColoresYSuTextoEnSuSitio) {
    const QImage img = foto(pagina("pantalla.html", kPantalla), 1920, 1080, 0.5);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(960, 540));
    EXPECT_TRUE(cerca(media(img, {20, 10, 900, 70}), {221, 0, 0})) << "red band";
    EXPECT_TRUE(cerca(media(img, {780, 360, 170, 170}), {0, 0, 204})) << "blue square";
    EXPECT_TRUE(cerca(media(img, {20, 150, 200, 80}), {255, 255, 255})) << "white page";
    // The word sits at 600..~1400 × 450..600 of the design, halved.
    EXPECT_GT(tinta(img, {300, 225, 400, 75}), 2000);
    // An empty corner of the white page, which shows that the ink counted above comes from the
    // word and not from noise.
    EXPECT_EQ(tinta(img, {20, 400, 250, 120}), 0);
}

TEST(CapturaReal, MarcoAEscalaUnoYElFragmentoLlegaALaPagina) {
    const QImage marco = foto(pagina("marco.html", kPantalla), 640, 360, 1.0);
    ASSERT_FALSE(marco.isNull());
    EXPECT_EQ(marco.size(), QSize(640, 360));
    // The square keeps to the 640×360 viewport's bottom-right corner.
    EXPECT_TRUE(cerca(media(marco, {10, 10, 200, 150}), {221, 0, 0}));
    EXPECT_TRUE(cerca(media(marco, {260, 220, 360, 120}), {0, 0, 204}));

    // The fragment is passed without its "#", while the page's script compares location.hash,
    // which includes it.
    const QImage raid = foto(pagina("alertas.html", kPantalla), 1920, 1080, 0.5, "quieto=raid");
    ASSERT_FALSE(raid.isNull());
    // This same rectangle is white in the first test's photo without a fragment, so green here can
    // only come from the script having seen it.
    EXPECT_TRUE(cerca(media(raid, {20, 150, 200, 80}), {0, 170, 0})) << "the fragment's background";
}

// Asking for the next label uses up a number. If it answers 5, the two photos take 6 and 7, and
// the next question must answer 8, hence n + 3.
TEST(CapturaReal, NingunaVentanaQuedaYCadaFotoTieneSuEtiqueta) {
    const std::string ruta = pagina("dos.html", kPantalla);
    const std::string antes = cap::etiqueta_siguiente();
    foto(ruta, 640, 360, 1.0);
    foto(ruta, 640, 360, 1.0);
    const int n = std::stoi(antes.substr(std::string("david-foto-").size()));
    EXPECT_EQ(cap::etiqueta_siguiente(), "david-foto-" + std::to_string(n + 3));
    // Repeats the check until no photo window is left, so one that closes slightly after its photo
    // was delivered still passes.
    prueba::hasta([] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName().startsWith(QStringLiteral("david-foto-"))) return false;
        return true;
    });
}

TEST(CapturaReal, UnaPaginaQuePideAlgoDeFueraNoLoConsigue) {
    // The page turns red when an image from the network or a file beside it
    // loads, green when both fail: the view lets neither through.
    pagina("punto.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="2" height="2"/>)");
    // Green needs both error handlers to have run. If one image loads the page is red, and if one
    // is still undecided it stays white, so either case fails the colour check. The SVG does exist
    // beside the page, so its error cannot come from a missing file.
    const std::string html = R"x(<!doctype html><html><head><style>
html,body{margin:0;width:640px;height:360px;background:#fff}img{width:0;height:0}</style></head><body>
<script>let fallos = 0; const mal = () => { document.body.style.background = '#d00'; };
const bien = () => { if (++fallos === 2) document.body.style.background = '#0a0'; };</script>
<img src="http://127.0.0.1:9/x.png" onload="mal()" onerror="bien()">
<img src="punto.svg" onload="mal()" onerror="bien()"></body></html>)x";
    const QImage img = foto(pagina("fuera.html", html), 640, 360, 1.0);
    ASSERT_FALSE(img.isNull());
    EXPECT_TRUE(cerca(media(img, {10, 10, 600, 300}), {0, 170, 0}));
}

// A kit whose start screen writes its title in black on white at a known
// place, as the model's kits do with their own classes.
estudio::a_medida::Kit kit_de_prueba() {
    estudio::a_medida::Kit k;
    k.json.nombre = "LaLoba";
    k.json.fuentes = {"teko"};
    k.json.extra["LOGO"] = R"(<svg viewBox="0 0 10 10"><circle cx="5" cy="5" r="4" fill="#f0c"/></svg>)";
    // The title brings its own white ground, so tinta() can count its letters whatever background
    // the photo copy puts behind it.
    k.estilo = ".titulo{position:absolute;left:200px;top:400px;font-family:'Teko';font-size:160px;color:#000;"
               "background:#fff;padding:20px}";
    // The order matters: the tests below pick copies by index (0 is "empezamos", 3 is "charla")
    // and expect the photo log to follow the same sequence.
    k.piezas = {{"empezamos", R"(<div class="titulo">EMPEZAMOS YA</div><div data-reloj>05:00</div>)"},
                {"pausa", R"(<div class="titulo">Vuelvo</div><div data-reloj>05:00</div>)"},
                {"final", R"(<div class="titulo">Gracias</div>)"},
                {"charla", R"(<div class="titulo">Charla</div>)"},
                {"banner", R"(<div data-mensajes><div class="mensaje">Hola</div></div>)"},
                {"marco", R"(<div class="titulo">M</div>)"},
                {"alertas", R"(<div data-alerta><span class="tipo"></span><span class="quien"></span><span class="detalle"></span></div>)"}};
    return k;
}

TEST(CapturaReal, LasCopiasDeUnKitSeVenConSuTextoYElSitioDeLaCamara) {
    const QString base = QDir(carpeta->path()).filePath(QStringLiteral("copias"));
    // Each copy is a pair whose second member is the path of the page to photograph.
    auto copias = estudio::a_medida::copias_para_fotos(base.toStdString(), kit_de_prueba(), {});
    ASSERT_TRUE(copias.ok()) << copias.error();
    const QImage empezamos = foto((*copias)[0].second.string(), 1920, 1080, 0.5);
    ASSERT_FALSE(empezamos.isNull());
    EXPECT_EQ(empezamos.size(), QSize(960, 540));
    // The title box: 200,400 in the design, halved; its ink inside, none above it.
    EXPECT_GT(tinta(empezamos, {110, 215, 300, 80}), 500);
    EXPECT_EQ(tinta(empezamos, {110, 40, 300, 80}), 0) << "the photo background is a light landscape there";
    // On the chat screen, the camera's brown box at 72,209 (1176×662), halved.
    const QImage charla = foto((*copias)[3].second.string(), 1920, 1080, 0.5);
    // Well inside the camera box, which halved spans about 36..624 × 104..435.
    const auto marron = media(charla, {500, 300, 100, 100});
    // The wide tolerance of the next check needs this one beside it: a mid grey of (128, 128, 128)
    // is within 60 of the brown in every channel, but has no more red than blue.
    EXPECT_GT(marron[0], marron[2] + 20) << "brown: more red than blue";
    EXPECT_TRUE(cerca(marron, {0xa0, 0x7a, 0x60}, 60)) << marron[0] << "," << marron[1] << "," << marron[2];
}

TEST(CapturaReal, LaPruebaDeFotosConElMotorDeVerdad) {
    const std::filesystem::path raiz = std::filesystem::path(carpeta->path().toStdString()) / "prueba";
    auto r = estudio::a_medida::escribir_kit(raiz / "disenos", kit_de_prueba(), {}, {},
                                             estudio::a_medida::Anterior::Guardar);
    ASSERT_TRUE(r.ok()) << r.error();
    plataforma::RelojFalso reloj;  // its 5 s at the start go by at once
    // The fake clock has to be in place before the job starts. Being declared after the clock,
    // this object is destroyed first, while the clock it refers to is still alive.
    plataforma::RelojCambiado cambio(reloj);
    prueba::correr(cap::prueba_fotos(raiz / "salida", raiz / "disenos"), std::chrono::seconds(120));
    QFile log(QString::fromStdString((raiz / "salida" / "fotos.log").string()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lineas = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Seven pieces and the closing "fin". It stops the test on a mismatch because the loop indexes
    // the lines.
    ASSERT_EQ(lineas.size(), 8) << lineas.join(QLatin1Char('|')).toStdString();
    int i = 0;
    for (const char* p : {"empezamos", "pausa", "final", "charla", "banner", "marco", "alertas"}) {
        EXPECT_TRUE(lineas[i++].startsWith(QString::fromUtf8(p) + QStringLiteral(" fuera: "))) << p;
        const QImage img(QString::fromStdString((raiz / "salida" / (std::string(p) + ".jpg")).string()));
        // "marco" is photographed at 640×360 at full scale, the others as 1920×1080 screens at
        // half scale.
        EXPECT_EQ(img.size(), std::string(p) == "marco" ? QSize(640, 360) : QSize(960, 540)) << p;
    }
    EXPECT_EQ(lineas.back(), QStringLiteral("fin"));
}

// The whole job from the front end's command, its photos taken by the real
// engine: the model is shown seven real JPEGs of the right sizes, and the kit
// is saved as seen.
TEST(CapturaReal, ElTrabajoEnteroConFotosDeVerdad) {
    namespace kg = prueba::kit_guion;
    QTemporaryDir casa;
    for (const char* d : {"appdata", "run"}) {
        QDir(casa.path()).mkdir(QString::fromUtf8(d));
        // The XDG standard requires the runtime folder to be accessible to its owner alone, so
        // both folders get mode 0700.
        QFile::setPermissions(casa.filePath(QString::fromUtf8(d)), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    prueba::ModeloFalso modelo;
    // The fake model answers by the part each request asks for. Whatever is not one of the four
    // kit parts, including the request with the photos, gets the approving sentence, so the kit is
    // accepted as it is.
    modelo.elegir([](const prueba::PedidoHttp& p) -> std::optional<prueba::GuionModelo> {
        const std::string parte = kg::parte_de(p.cuerpo);
        const std::string texto = parte == "sistema" ? kg::kSistema : parte == "aperturas" ? kg::kAperturas
                                  : parte == "cierres" ? kg::kCierres : parte == "capas" ? kg::kCapas : "Se ve bien.";
        return prueba::GuionModelo::flujo(prueba::respuesta_texto("claude-haiku-5-5", texto, 1000, 300));
    });
    // Sends the program's files and its model requests to the temporary folders and the fake
    // server. This must come before the command runs; the variables are removed again at the end.
    for (const auto& [k, v] : std::vector<std::pair<std::string, std::string>>{
             {"APPDATA", casa.filePath("appdata").toStdString()}, {"XDG_RUNTIME_DIR", casa.filePath("run").toStdString()},
             {"DAVID_NUBE_URL", modelo.base()}, {"DAVID_NUBE_SESION", "sesion"}})
        prueba::poner_variable(k, v);

    lib::Tabla tabla;
    lib::Estados estados;
    chat::registrar(tabla, estados);
    const auto* c = tabla.buscar("estudio_disenar_a_medida");
    ASSERT_NE(c, nullptr);
    // Goes through the command table with named arguments, as a call from the front end does, so
    // argument reading is covered too.
    auto args = lib::leer_argumentos(*c, lib::Peticion{"estudio_disenar_a_medida",
                                                        {{"ficha", "Canal LaLoba, Elden Ring, neón morado y lobos."}}});
    ASSERT_TRUE(args.ok());
    auto r = prueba::correr(c->asincrono(lib::Llamada{"estudio_disenar_a_medida", *args, &estados}), std::chrono::seconds(120));
    ASSERT_TRUE(r.ok());
    ASSERT_EQ((*r)["tipo"], "hecho") << r->dump();

    const prueba::PedidoHttp* ojos = nullptr;
    // Looks for the request that carried the photos; if there were several, the last one counts.
    for (const auto& p : modelo.pedidos())
        if (kg::parte_de(p.cuerpo) == "ojos") ojos = &p;
    QFile origen(casa.filePath("appdata/david/disenos/kit/origen.json"));
    ASSERT_TRUE(origen.open(QIODevice::ReadOnly));
    const auto leido = nlohmann::json::parse(origen.readAll().toStdString());
    EXPECT_EQ(leido["revision"], "bien tras mirar 7 piezas");
    ASSERT_NE(ojos, nullptr);
    std::vector<QSize> tams;
    const nlohmann::json cuerpo = nlohmann::json::parse(ojos->cuerpo);
    // The message mixes text and image blocks. Only the images are decoded from base64, and their
    // sizes keep the order in which the model was shown them.
    for (const auto& b : cuerpo["messages"][0]["content"])
        if (b["type"] == "image") {
            const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(b["source"]["data"].get<std::string>()));
            tams.push_back(QImage::fromData(bytes, "JPEG").size());
        }
    const QSize g(960, 540);
    // The smaller sixth image is "marco", in the same position as in the list of pieces.
    EXPECT_EQ(tams, (std::vector<QSize>{g, g, g, g, g, QSize(640, 360), g}));
    for (const char* k : {"APPDATA", "XDG_RUNTIME_DIR", "DAVID_NUBE_URL", "DAVID_NUBE_SESION"}) prueba::poner_variable(k, std::nullopt);
}

}  // namespace

int main(int argc, char** argv) {
    // Chromium refuses to start as root with its sandbox on, as happens in many containers. A
    // value already set in the environment is respected.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt WebEngine needs shared OpenGL contexts, and the attribute only takes effect when set
    // before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    carpeta = std::make_unique<QTemporaryDir>();
    // Exit code 2 tells a missing temporary folder from failed tests, which give 1.
    if (!carpeta->isValid()) return 2;
    // Needs the application object, and must precede the tests because they take their photos
    // through what it installs.
    estudio::captura::escritorio::instalar(&app);
    const int r = RUN_ALL_TESTS();
    // Deletes the pages now instead of during static destruction, after the application is gone.
    carpeta.reset();
    return r;
}
