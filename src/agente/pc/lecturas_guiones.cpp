/*
 * Maps the name of a read to the PowerShell text that answers it; running that text is left to the
 * caller. The scripts are string literals listed in one table, except the audio one, which is
 * joined at run time from a fragment shared with other code and is therefore looked for before the
 * table. Each script prints readable Spanish text instead of structured data, so a change of
 * wording changes what the model sees. The lookup hands out a copy, so callers never hold a view
 * into these constants.
 */
#include "agente/pc/lecturas_guiones.hpp"

#include <array>
#include <utility>

#include "agente/pc/guiones.hpp"

namespace agente::pc {

namespace {

// The -f operator and dates follow the thread's culture: Spanish Windows
// would write "1,5 GB" and group thousands. The invariant culture keeps the
// model's numbers the same on every PC.
#define DAVID_CULTURA "[Threading.Thread]::CurrentThread.CurrentCulture = [Globalization.CultureInfo]::InvariantCulture\n"

// The first line of an event's message, trimmed ('' when it has none).
#define DAVID_PRIMERA_LINEA "function Primera($e) { ([string]$e.Message -split '\\r?\\n')[0].Trim() }\n"

// Windows reports these two memory sizes in KB, so dividing by 1MB (1048576) gives GB: 16777216 KB
// prints as 16. The @( ) wrappers make Count work whether a query returns nothing, one item or
// several. A battery or a listed chassis type is enough for "sí", and only the first processor is
// named.
constexpr std::string_view kResumen =
    DAVID_CULTURA
    "$os = Get-CimInstance Win32_OperatingSystem\n"
    "$cpu = Get-CimInstance Win32_Processor | Select-Object -First 1\n"
    "$gpu = @(Get-CimInstance Win32_VideoController | ForEach-Object { '{0} (driver {1})' -f $_.Name, $_.DriverVersion })\n"
    "$bateria = @(Get-CimInstance Win32_Battery -ErrorAction SilentlyContinue)\n"
    "$caja = @(Get-CimInstance Win32_SystemEnclosure -ErrorAction SilentlyContinue | ForEach-Object { $_.ChassisTypes })\n"
    "$portatil = $bateria.Count -gt 0 -or @($caja | Where-Object { $_ -in 8,9,10,14,30,31,32 }).Count -gt 0\n"
    "'{0} {1}' -f $os.Caption, $os.Version\n"
    "'Procesador: {0}' -f $cpu.Name\n"
    "'Memoria: {0} GB, libre {1} GB' -f [math]::Round($os.TotalVisibleMemorySize/1MB,1), "
    "[math]::Round($os.FreePhysicalMemory/1MB,1)\n"
    "'Gráfica: {0}' -f ($gpu -join ', ')\n"
    "'Portátil: {0}' -f $(if ($portatil) { 'sí' } else { 'no' })\n";

// CPU seconds as "{2:0}": a whole number without the thousands grouping of N0.
constexpr std::string_view kProcesos =
    DAVID_CULTURA
    "$p = Get-Process; 'En total: {0} procesos ({1} programas distintos)' -f $p.Count, "
    "($p | Select-Object -ExpandProperty ProcessName -Unique).Count; 'Los 12 que más memoria usan:'; "
    "$p | Sort-Object WorkingSet64 -Descending | Select-Object -First 12 | ForEach-Object { "
    "'{0}: {1} MB, CPU {2:0} s' -f $_.ProcessName, [math]::Round($_.WorkingSet64/1MB), $_.CPU }\n";

// The size is not read but added up from free and used space: 100 GB free and 400 GB used print
// "100 GB libres de 500 GB". Drives whose used space is null are skipped, as they would have no
// meaningful total.
constexpr std::string_view kDisco =
    DAVID_CULTURA
    "Get-PSDrive -PSProvider FileSystem | Where-Object { $_.Used -ne $null } | ForEach-Object { "
    "'{0}: {1} GB libres de {2} GB' -f $_.Name, [math]::Round($_.Free/1GB,1), [math]::Round(($_.Free+$_.Used)/1GB,1) }\n";

// Four separate queries, so that many events of one kind cannot push out the others; together they
// print at most 8+5+5+8 = 26 lines. Get-WinEvent raises an error when nothing matches, hence
// SilentlyContinue, which leaves an empty array to count. For programs the text filter runs after
// the 30-event cap, so it picks its 8 from those 30 only. The faulting module is found by its
// Spanish or English label, and the dot in "m.dulo" accepts the accented letter however it is
// encoded.
constexpr std::string_view kCrasheos =
    DAVID_CULTURA DAVID_PRIMERA_LINEA
    "$s = @(Get-WinEvent -FilterHashtable @{LogName='System'; Id=41,6008,1001} -MaxEvents 8 "
    "-ErrorAction SilentlyContinue | ForEach-Object { '{0:yyyy-MM-dd HH:mm} sistema {1}: {2}' -f $_.TimeCreated, $_.Id, "
    "(Primera $_) })\n"
    "$g = @(Get-WinEvent -FilterHashtable @{LogName='System'; ProviderName='Display'; Id=4101} -MaxEvents 5 "
    "-ErrorAction SilentlyContinue | ForEach-Object { '{0:yyyy-MM-dd HH:mm} gráfica {1}: {2}' -f $_.TimeCreated, $_.Id, "
    "(Primera $_) })\n"
    "$h = @(Get-WinEvent -FilterHashtable @{LogName='System'; ProviderName='Microsoft-Windows-WHEA-Logger'; "
    "Id=17,18,19} -MaxEvents 5 -ErrorAction SilentlyContinue | ForEach-Object { "
    "'{0:yyyy-MM-dd HH:mm} hardware {1}: {2}' -f $_.TimeCreated, $_.Id, (Primera $_) })\n"
    "$a = @(Get-WinEvent -FilterHashtable @{LogName='Application'; Id=1000,1002} -MaxEvents 30 "
    "-ErrorAction SilentlyContinue | Where-Object { [string]$_.Message -match 'obs|\\.exe' } | Select-Object -First 8 | "
    "ForEach-Object { $m = [string]$_.Message -split '\\r?\\n'; "
    "$modulo = $m | Where-Object { $_ -match 'Nombre del m.dulo con errores|Faulting module name' } | "
    "Select-Object -First 1; '{0:yyyy-MM-dd HH:mm} programa {1}: {2}{3}' -f $_.TimeCreated, $_.Id, $m[0].Trim(), "
    "$(if ($modulo) { ' · ' + $modulo.Trim() } else { '' }) })\n"
    "if ($s.Count + $g.Count + $h.Count + $a.Count -eq 0) { "
    "'Sin apagones, pantallazos, cuelgues de la gráfica ni cierres recientes en el registro.' } "
    "else { $s; $g; $h; $a }\n";

// The microphone's type is shared with the volume change; the script is put
// together once, on first use.
const std::string& audio() {
    // The shared type is loaded inside the try, so an exception there or in the volume read ends
    // in the "Sin micro" line. The device list stands after the catch and is printed in both
    // cases. The volume is a fraction: 0.5 prints as 50 %.
    static const std::string guion = std::string(DAVID_CULTURA "try {\n") + std::string(guiones::TIPO_MICROFONO) +
                                     "\n"
                                     "'Volumen de entrada del micro por defecto en Windows: {0} %' -f "
                                     "[math]::Round([David.Microfono]::Volumen * 100)\n"
                                     "} catch { 'Sin micro por defecto en Windows.' }\n"
                                     "'Dispositivos de audio:'\n"
                                     "Get-PnpDevice -Class AudioEndpoint -PresentOnly -ErrorAction SilentlyContinue | "
                                     "ForEach-Object { '{0} ({1})' -f $_.FriendlyName, $_.Status }\n";
    return guion;
}

// Sorting by memory before taking 150 means that the cut drops the smallest processes. The total
// in the first line still counts them all.
constexpr std::string_view kProcesosTodos =
    DAVID_CULTURA
    "$p = Get-Process; 'En total: {0} procesos' -f $p.Count; $p | Sort-Object WorkingSet64 -Descending | "
    "Select-Object -First 150 | ForEach-Object { '{0}: {1} MB, CPU {2:0} s' -f $_.ProcessName, "
    "[math]::Round($_.WorkingSet64/1MB), $_.CPU }\n";

// Capacity is in bytes per memory module and is summed: two modules of 8 GB print 16 GB. The speed
// is that of the first module alone. When Windows reports no modules, the memory line is left out
// instead of showing 0 GB.
constexpr std::string_view kHardware =
    DAVID_CULTURA
    "Get-CimInstance Win32_Processor | ForEach-Object { 'Procesador: {0} ({1} núcleos, {2} hilos)' -f "
    "([string]$_.Name).Trim(), $_.NumberOfCores, $_.NumberOfLogicalProcessors }\n"
    "Get-CimInstance Win32_VideoController | ForEach-Object { "
    "'Gráfica: {0}, controlador {1} del {2:yyyy-MM-dd}; pantalla {3}x{4} a {5} Hz' -f $_.Name, $_.DriverVersion, "
    "$_.DriverDate, $_.CurrentHorizontalResolution, $_.CurrentVerticalResolution, $_.CurrentRefreshRate }\n"
    "$m = @(Get-CimInstance Win32_PhysicalMemory)\n"
    "if ($m.Count -gt 0) { 'Memoria: {0} GB a {1} MHz' -f [math]::Round(($m | Measure-Object Capacity -Sum).Sum/1GB), "
    "$m[0].Speed }\n"
    "$os = Get-CimInstance Win32_OperatingSystem\n"
    "'Windows: {0} {1} (compilación {2})' -f $os.Caption, $os.Version, $os.BuildNumber\n";

// Adapters that are not up are left out, so a PC with no connection gives an empty text.
constexpr std::string_view kRed =
    DAVID_CULTURA
    "Get-NetAdapter | Where-Object Status -eq 'Up' | ForEach-Object { '{0}: {1}, {2}, {3}' -f $_.Name, "
    "$_.InterfaceDescription, $_.LinkSpeed, $_.MediaType }\n";

// The parentheses gather the whole pipeline first, so that -join makes one line of all the names
// instead of acting inside the loop.
constexpr std::string_view kServicios =
    DAVID_CULTURA
    "(Get-Service | Where-Object Status -eq 'Running' | Sort-Object DisplayName | ForEach-Object { $_.DisplayName }) "
    "-join '; '\n";

// OBS writes its logs as UTF-8; Windows PowerShell would read them as ANSI.
constexpr std::string_view kRegistroObs =
    DAVID_CULTURA
    "$f = Get-ChildItem -LiteralPath (Join-Path $env:APPDATA 'obs-studio\\logs') -Filter *.txt -File "
    "-ErrorAction SilentlyContinue | Sort-Object LastWriteTime -Descending | Select-Object -First 1\n"
    "if ($f) { 'Registro de OBS del {0:yyyy-MM-dd HH:mm}:' -f $f.LastWriteTime; "
    "Get-Content -LiteralPath $f.FullName -Tail 150 -Encoding UTF8 } else { 'No encuentro registros de OBS.' }\n";

// Primera keeps one line per event. Messages often run to many lines, and the caller cuts the
// answer by length, so whole messages would leave room for far fewer events.
constexpr std::string_view kErroresWindows =
    DAVID_CULTURA DAVID_PRIMERA_LINEA
    "Get-WinEvent -FilterHashtable @{LogName='Application','System'; Level=2} -MaxEvents 25 "
    "-ErrorAction SilentlyContinue | ForEach-Object { '{0:yyyy-MM-dd HH:mm} {1}: {2}' -f $_.TimeCreated, "
    "$_.ProviderName, (Primera $_) }\n";

// Prints where each entry is registered but not its command line.
constexpr std::string_view kArranque =
    DAVID_CULTURA
    "Get-CimInstance Win32_StartupCommand | ForEach-Object { '{0} ({1})' -f $_.Name, $_.Location }\n";

// Webcams can be registered under either device class, so both are asked for. With none present $c
// is null, which the if takes as false, and the answer says so instead of being empty.
constexpr std::string_view kCamaras =
    DAVID_CULTURA
    "$c = Get-PnpDevice -PresentOnly -Class Camera,Image -ErrorAction SilentlyContinue; "
    "if ($c) { $c | ForEach-Object { '{0}: {1}' -f $_.FriendlyName, $_.Status } } "
    "else { 'Windows no ve ninguna cámara conectada.' }\n";

#undef DAVID_PRIMERA_LINEA
#undef DAVID_CULTURA

// The names must match, letter for letter, those in the lists that mirar.cpp checks; a script
// whose name is in neither list is never run from there. Keep the size equal to the number of
// rows: too small does not compile, while too large leaves rows with an empty name and an empty
// script, which an empty `que` would match.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kGuiones = {{
    {"resumen", kResumen},
    {"procesos", kProcesos},
    {"disco", kDisco},
    {"crasheos", kCrasheos},
    {"procesos_todos", kProcesosTodos},
    {"hardware", kHardware},
    {"red", kRed},
    {"servicios", kServicios},
    {"registro_obs", kRegistroObs},
    {"errores_windows", kErroresWindows},
    {"arranque", kArranque},
    {"camaras", kCamaras},
}};

}  // namespace

// Names are compared exactly, case included. Having a script says nothing about permission:
// "hardware" is returned here just as "resumen" is, and the caller has to decide whether it may
// run.
std::optional<std::string> guion_de_lectura(std::string_view que) {
    if (que == "audio") return audio();
    for (const auto& [nombre, guion] : kGuiones)
        if (nombre == que) return std::string(guion);
    return std::nullopt;
}

}  // namespace agente::pc
