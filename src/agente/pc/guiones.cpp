/*
 * Builds the text of the PowerShell scripts that read and change the microphone volume and the
 * mouse parameters; nothing is run here. Two constants hold the Add-Type commands that make small
 * C# classes available, and each function starts from one of them, appends its statements and
 * splices its numbers in as literals. Both scripts read the old setting before they write, and
 * print only once the write has succeeded.
 */
#include "agente/pc/guiones.hpp"

namespace agente::pc::guiones {

// Core Audio through COM interop. Only the methods called are real (their
// HRESULT kept and thrown on failure); the placeholders keep the vtable slots
// in their places. The C# text sits inside single quotes, so it holds none.
const std::string_view TIPO_MICROFONO =
    "Add-Type -ErrorAction SilentlyContinue -TypeDefinition '"
    "using System; using System.Runtime.InteropServices; "
    "namespace David { "
    "[Guid(\"5CDF2C82-841E-4546-9722-0CF74078229A\"), InterfaceType(ComInterfaceType.InterfaceIsIUnknown), ComImport] "
    "interface IAudioEndpointVolume { int F1(); int F2(); int F3(); int F4(); "
    "[PreserveSig] int SetMasterVolumeLevelScalar(float nivel, ref Guid contexto); int F5(); "
    "[PreserveSig] int GetMasterVolumeLevelScalar(out float nivel); } "
    "[Guid(\"D666063F-1587-4E43-81F1-B948E807363F\"), InterfaceType(ComInterfaceType.InterfaceIsIUnknown), ComImport] "
    "interface IMMDevice { [PreserveSig] int Activate(ref Guid iid, int contexto, IntPtr parametros, "
    "[MarshalAs(UnmanagedType.IUnknown)] out object interfaz); } "
    "[Guid(\"A95664D2-9614-4F35-A746-DE8DB63617E6\"), InterfaceType(ComInterfaceType.InterfaceIsIUnknown), ComImport] "
    "interface IMMDeviceEnumerator { int F1(); [PreserveSig] int GetDefaultAudioEndpoint(int flujo, int papel, out IMMDevice disp); } "
    "[ComImport, Guid(\"BCDE0395-E52F-467C-8E3D-C4579291692E\")] class Enumerador { } "
    "public static class Microfono { "
    "static IAudioEndpointVolume Control() { "
    "var e = (IMMDeviceEnumerator)(new Enumerador()); IMMDevice d; "
    "Marshal.ThrowExceptionForHR(e.GetDefaultAudioEndpoint(1, 0, out d)); "
    "var iid = typeof(IAudioEndpointVolume).GUID; object o; "
    "Marshal.ThrowExceptionForHR(d.Activate(ref iid, 23, IntPtr.Zero, out o)); "
    "return (IAudioEndpointVolume)o; } "
    "public static float Volumen { "
    "get { float v; Marshal.ThrowExceptionForHR(Control().GetMasterVolumeLevelScalar(out v)); return v; } "
    "set { var c = Guid.Empty; float v = Math.Max(0f, Math.Min(1f, value)); "
    "Marshal.ThrowExceptionForHR(Control().SetMasterVolumeLevelScalar(v, ref c)); } } } }'";

// Add-Type wraps this member in a class David.Raton. The int array is passed by address, so the
// same signature serves for reading the three values and for setting them.
const std::string_view TIPO_RATON =
    "Add-Type -Namespace David -Name Raton -MemberDefinition "
    "'[DllImport(\"user32.dll\")] public static extern bool SystemParametersInfo(uint accion, uint p1, int[] p2, uint "
    "guardar);'";

// `escalar` goes in unquoted and unchecked, so it must be a plain number: "0.375" gives `Volumen =
// 0.375;`, while "0,375" would be read by PowerShell as a two-element array.
std::string micro_volumen(std::string_view escalar) {
    std::string s(TIPO_MICROFONO);
    // Any failure ends the script with a non-zero exit, not a half answer.
    s += "; $ErrorActionPreference = 'Stop'; $antes = [David.Microfono]::Volumen; [David.Microfono]::Volumen = ";
    s += escalar;
    // Both texts are printed at the very end, so a read or write that throws leaves no partial
    // pair on the output.
    s += "; $despues = [David.Microfono]::Volumen; $c = [Globalization.CultureInfo]::InvariantCulture; "
         "$antes.ToString('R', $c); $despues.ToString('R', $c)";
    return s;
}

std::string raton(std::int64_t umbral1, std::int64_t umbral2, std::int64_t aceleracion) {
    std::string s(TIPO_RATON);
    // [void] swallows the Boolean the call returns, which would otherwise be printed ahead of the
    // values. The old values are joined into text before the second call changes them.
    s += "; $v = New-Object int[] 3; [void][David.Raton]::SystemParametersInfo(3, 0, $v, 0); $antes = $v -join ','; "
         "if (-not [David.Raton]::SystemParametersInfo(4, 0, [int[]]@(";
    // For 6, 10 and 1 the script reads `[int[]]@(6,10,1)`; the cast is there because @() alone
    // makes an object array.
    s += std::to_string(umbral1) + "," + std::to_string(umbral2) + "," + std::to_string(aceleracion);
    s += "), 3)) { throw 'no' }; $antes";
    return s;
}

}  // namespace agente::pc::guiones
