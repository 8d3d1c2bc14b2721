/*
 * Gathers the hardware report in three stages: a PowerShell run whose JSON output is the base, the
 * list of graphics adapters from DXGI, and a merge that checks what is still absent. Failures
 * never leave as errors: each stage turns them into codes in collection_errors, and the merge adds
 * its own codes to those the script already wrote. The merge must come last, since it alone sets
 * the version and the status. Everything up to it blocks the calling thread, so the coroutine at
 * the end hands the whole collection to the pool.
 */
#include "device_telemetry/informe.hpp"

#include <QCoroFuture>

#include "json/analizador.hpp"
#include "lib/base/paginas.hpp"
#include "lib/base/utf8.hpp"
#include "lib/pool.hpp"
#include "plataforma/windows_raiz.hpp"

namespace device_telemetry {

namespace {

// Written out only with the properties named here: nothing that names the
// user, the computer or an account. The four query failures land in the
// order cpu, gpu, os, ram.
constexpr std::string_view kGuion = R"PS($ErrorActionPreference = 'Stop'
$ProgressPreference = 'SilentlyContinue'
[Console]::OutputEncoding = New-Object System.Text.UTF8Encoding($false)
$fallos = @()
$cpus = @()
$gpus = @()
$so = $null
$ramBytes = $null
try {
  $cpus = @(Get-CimInstance Win32_Processor -OperationTimeoutSec 3 | Select-Object -First 8 | ForEach-Object {
    [pscustomobject]@{ cores = $_.NumberOfCores; max_mhz = $_.MaxClockSpeed; name = $_.Name.Trim(); threads = $_.NumberOfLogicalProcessors }
  })
} catch { $fallos += 'cpu_unavailable' }
try {
  $gpus = @(Get-CimInstance Win32_VideoController -OperationTimeoutSec 3 | Select-Object -First 8 | ForEach-Object {
    $ven = $null
    $dev = $null
    if ($_.PNPDeviceID -match 'VEN_([0-9A-F]{4})&DEV_([0-9A-F]{4})') {
      $ven = [Convert]::ToInt32($Matches[1],16)
      $dev = [Convert]::ToInt32($Matches[2],16)
    }
    $fecha = $null
    if ($_.DriverDate) { $fecha = $_.DriverDate.ToString('yyyy-MM-dd') }
    [pscustomobject]@{ device_id = $dev; driver = $_.DriverVersion; driver_date = $fecha; name = $_.Name; source = 'cim'; vendor_id = $ven; vram_mb = $null; vram_source = 'unavailable' }
  })
} catch { $fallos += 'gpu_drivers_unavailable' }
try {
  $so = Get-CimInstance Win32_OperatingSystem -OperationTimeoutSec 3 | Select-Object -First 1
} catch { $fallos += 'os_unavailable' }
try {
  $ramBytes = (Get-CimInstance Win32_PhysicalMemory -OperationTimeoutSec 3 | Measure-Object -Property Capacity -Sum).Sum
} catch { $fallos += 'ram_unavailable' }
$ramGb = $null
if ($ramBytes -gt 0) { $ramGb = [math]::Round($ramBytes/1GB,2) }
[pscustomobject][ordered]@{
  cpus = @($cpus)
  gpus = @($gpus)
  cpu = ($cpus.name -join ' + ')
  cpu_cores = ($cpus | Measure-Object -Property cores -Sum).Sum
  cpu_threads = ($cpus | Measure-Object -Property threads -Sum).Sum
  ram_gb = $ramGb
  ram_bytes = $ramBytes
  os = $so.Caption
  os_version = $so.Version
  os_build = $so.BuildNumber
  os_arch = $so.OSArchitecture
  collection_errors = @($fallos)
} | ConvertTo-Json -Depth 5 -Compress
)PS";

// The result has the same shape as a real inventory, so completar can extend its error list like
// that of a successful run.
Json solo_codigo(std::string_view codigo) { return Json{{"collection_errors", Json::array({std::string(codigo)})}}; }

// JSON value equality with numbers of the same kind only (unsigned, signed,
// floating); a missing key counts as null.
bool mismo_valor(const Json& a, const Json& b) { return a.type() == b.type() && a == b; }

// Returns a copy, so the value outlives changes to the object. An absent key and an explicit null
// read the same, which lets the matching below compare entries without testing for the key first.
Json clave_o_nulo(const Json& objeto, const char* clave) {
    auto it = objeto.find(clave);
    return it == objeto.end() ? Json(nullptr) : *it;
}

// Works on decoded characters, not bytes, so Unicode spaces are trimmed whole. The second loop
// stops at i, so a text made only of spaces gives an empty string.
std::string recortado(const std::string& texto) {
    const std::u32string puntos = lib::utf8::decodificar(texto);
    std::size_t i = 0, f = puntos.size();
    while (i < f && lib::utf8::es_espacio(puntos[i])) ++i;
    while (f > i && lib::utf8::es_espacio(puntos[f - 1])) --f;
    return lib::utf8::codificar(std::u32string_view(puntos).substr(i, f - i));
}

// A key that is absent, null, of another type or only white space counts as nothing gathered: an
// os of " " is reported as missing.
bool texto_con_algo(const Json& informe, const char* clave) {
    auto it = informe.find(clave);
    return it != informe.end() && it->is_string() && !recortado(it->get<std::string>()).empty();
}

// The script entry that lends its driver to an adapter entry, or null.
const Json* candidato_de(const Json& adaptador, const Json& del_guion) {
    // These point into del_guion, and so does the pointer returned; the caller must keep that
    // array alive and unchanged while it uses the result.
    std::vector<const Json*> candidatos;
    const Json vendor = clave_o_nulo(adaptador, "vendor_id");
    const Json device = clave_o_nulo(adaptador, "device_id");
    for (const Json& e : del_guion) {
        if (!e.is_object()) continue;
        const Json v = clave_o_nulo(e, "vendor_id");
        // The script writes a null vendor_id when the device string holds no VEN/DEV pair; asking
        // for a number keeps such an entry from lending its driver to an adapter.
        if (!v.is_number() || !mismo_valor(v, vendor)) continue;
        if (!mismo_valor(clave_o_nulo(e, "device_id"), device)) continue;
        candidatos.push_back(&e);
    }
    if (candidatos.empty()) return nullptr;
    const std::string nombre = recortado(adaptador.value("name", std::string()));
    // Two cards of the same model share both ids, so an equal trimmed name decides first.
    for (const Json* c : candidatos) {
        auto n = c->find("name");
        if (n != c->end() && n->is_string() && recortado(n->get<std::string>()) == nombre) return c;
    }
    // Without an equal name, a lone candidate is still accepted because its ids match. With two or
    // more the choice would be a guess, so the adapter stays without a driver.
    return candidatos.size() == 1 ? candidatos.front() : nullptr;
}

}  // namespace

std::string_view guion_inventario() { return kGuion; }

std::vector<std::string> argumentos_inventario() {
    // The script has to come last: PowerShell reads what follows -Command as the command itself.
    return {"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-Command", std::string(kGuion)};
}

// The checks go from the outside in: whether the process started, whether it ended in time, its
// exit code and size, and only then its text. The first that fails gives the single code.
Json leer_inventario(const lib::Resultado<plataforma::Terminado>& hecho) {
    if (!hecho) return solo_codigo("inventory_spawn_failed");
    // An overrun is dropped whole, even a complete object it wrote.
    if (hecho->vencido) return solo_codigo("inventory_timeout");
    // The run is allowed one byte over the limit, so 65,536 bytes are accepted and 65,537 show
    // that there was more.
    if (hecho->codigo != 0 || hecho->salida.size() > kTopeInventario || hecho->salida_cortada)
        return solo_codigo("inventory_invalid_output");
    auto valor = ::json::interpretar(lib::paginas::sin_bom(hecho->salida));
    // Well-formed JSON that is not an object, such as a list or a number, is refused too, because
    // the merge works by key.
    if (!valor || !valor->is_object()) return solo_codigo("inventory_invalid_json");
    return std::move(*valor);
}

Json inventario(std::chrono::milliseconds limite) {
    const auto powershell = plataforma::archivo_de_windows("System32\\WindowsPowerShell\\v1.0\\powershell.exe");
    // When the executable is not located, the code is the same as for a process that could not
    // start.
    if (!powershell) return solo_codigo("inventory_spawn_failed");
    plataforma::Orden orden;
    orden.programa = *powershell;
    orden.argumentos = argumentos_inventario();
    orden.limite = limite;
    orden.tope_salida = kTopeInventario + 1;
    return leer_inventario(plataforma::ejecutar(orden));
}

Json entrada_adaptador(const plataforma::AdaptadorGrafico& a) {
    // The shift by 20 bits turns bytes into whole mebibytes, rounding down: 8,589,934,592 becomes
    // 8192. There is no driver key here; completar adds it when a script entry matches.
    return Json{{"device_id", a.device_id},
                {"name", a.nombre},
                {"shared_memory_mb", a.memoria_compartida >> 20},
                {"source", "dxgi"},
                {"vendor_id", a.vendor_id},
                {"vram_mb", a.memoria_dedicada >> 20},
                {"vram_source", "dxgi_dedicated"}};
}

// Takes the inventory by value and edits it in place. The codes come out in a fixed order: those
// of the script, DXGI, cpu, gpu, ram, os and driver.
Json completar(Json informe, const plataforma::Adaptadores& adaptadores) {
    if (!informe.is_object()) informe = Json::object();
    Json errores = Json::array();
    if (auto it = informe.find("collection_errors"); it != informe.end() && it->is_array()) errores = *it;

    if (!adaptadores) {
        // On this path the graphics entries of the script stay in the report as they are, with
        // their null vram_mb.
        errores.push_back(adaptadores.error() == plataforma::FalloAdaptadores::SinFabrica ? "dxgi_unavailable"
                                                                                          : "dxgi_no_hardware_adapters");
    } else {
        // Copied before informe["gpus"] is replaced below, since candidato_de returns pointers
        // into this array.
        Json del_guion = Json::array();
        if (auto it = informe.find("gpus"); it != informe.end() && it->is_array()) del_guion = *it;
        Json gpus = Json::array();
        for (const auto& a : *adaptadores) {
            Json entrada = entrada_adaptador(a);
            if (const Json* c = candidato_de(entrada, del_guion)) {
                entrada["driver"] = clave_o_nulo(*c, "driver");
                entrada["driver_date"] = clave_o_nulo(*c, "driver_date");
            }
            gpus.push_back(std::move(entrada));
        }
        // The DXGI list replaces that of the script entirely; an adapter only the script saw is
        // dropped, and its driver is used only through a match.
        informe["gpus"] = std::move(gpus);
    }

    if (!texto_con_algo(informe, "cpu")) errores.push_back("cpu_missing");
    const auto gpus = informe.find("gpus");
    if (gpus == informe.end() || !gpus->is_array() || gpus->empty()) errores.push_back("gpu_missing");
    const auto ram = informe.find("ram_gb");
    // Written as a negated comparison so that zero, negative values and NaN all count as missing.
    if (ram == informe.end() || !ram->is_number() || !(ram->get<double>() > 0)) errores.push_back("ram_missing");
    if (!texto_con_algo(informe, "os")) errores.push_back("os_missing");
    if (gpus != informe.end() && gpus->is_array()) {
        for (const Json& g : *gpus) {
            auto d = g.is_object() ? g.find("driver") : g.end();
            if (!g.is_object() || d == g.end() || !d->is_string() || d->get<std::string>().empty()) {
                // One code stands for the whole list, however many adapters lack a driver.
                errores.push_back("gpu_driver_missing");
                break;
            }
        }
    }

    informe["report_version"] = kVersionInforme;
    // The status must be set before the next line moves the list away.
    informe["collection_status"] = errores.empty() ? "complete" : "partial";
    informe["collection_errors"] = std::move(errores);
    return informe;
}

Json recoger_informe(std::chrono::milliseconds limite) {
    Json informe = inventario(limite);
    const plataforma::Adaptadores adaptadores = plataforma::adaptadores_graficos();
    return completar(std::move(informe), adaptadores);
}

namespace {

// The pool gets a function without parameters; a pointer to recoger_informe would lose its default
// time limit.
Json recoger_en_pool() { return recoger_informe(); }

}  // namespace

QCoro::Task<Json> comando_informe() {
    Json informe = co_await lib::en_pool(&recoger_en_pool);
    co_return informe;
}

}  // namespace device_telemetry
