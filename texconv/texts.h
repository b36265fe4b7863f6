#pragma once
// Every console text of tinctor, exactly as printed. The printf-style ones
// are passed to print_text() (texconv/console.h) with their arguments.

namespace texconv {

namespace texts {

inline constexpr char BANNER[] = "Ovar surface texture converter [201203xx]\n";

inline constexpr const char* USAGE[] = {
    "usage: tinctor < srcfile.ext > [ destfile.ext ] [-flag1] [-flag2]\n",
    " if destfile omitted it will be saved as destfile.ext, same format as input\n",
    " -v : verbose\n",
    "  flags can be :\n",
    " -invrgb : it inverts order (RGBA <-> BGRA)\n",
    " -invnrm : it inverts order (RGBA <-> ABGR, Nxyzw <-> Nwzyx)\n",
};

// Kept as designed: a flag is found anywhere inside an argument, not only as a whole
// word, so "my-vid.png" switches verbose on.
inline constexpr char FLAG_VERBOSE[] = "-v";
inline constexpr char FLAG_INVRGB[] = "-invrgb";
inline constexpr char FLAG_INVNRM[] = "-invnrm";
inline constexpr char VERBOSE_ON[] = "* verbose ON\n";
inline constexpr char MODE_INVRGB[] = "* mode INVRGB\n";
inline constexpr char MODE_INVNRM[] = "* mode INVNRM\n";

inline constexpr char DEFAULT_DESTINATION[] = "outfile.ext";

inline constexpr char SOURCE_NOT_FOUND[] = "'%s' not found.\n";

// Device bring-up.
inline constexpr char DIRECT3D_CREATE_NULL[] = "! Direct3DCreate9() == NULL\n";
inline constexpr char CREATE_DEVICE_OK[] = "p_d3d->CreateDevice() OK\n";
// Kept as designed: "devtype" is the number of the try (0, 1, 2), not the
// D3DDEVTYPE that was tried.
inline constexpr char CREATE_DEVICE_FAILED[] = "! p_d3d->CreateDevice(... devtype = %u, ...) error code:0x%08X\n";

// First pass.
inline constexpr char CONVERTING[] = " converting '%s' -> ";
inline constexpr char MIPMAPS_DISABLED[] = "\n* mipmaps DISABLED\n";
inline constexpr char IMAGE_INFO_OK[] = "\nD3DXGetImageInfoFromFile() OK\n";
// Kept as designed: ends in the letter n, not in a line break.
inline constexpr char IMAGE_INFO_FAILED[] = "! D3DXGetImageInfoFromFile() error code:0x%08Xn";
inline constexpr char TEXTURE_FORMAT[] = " -> texture format w:%u, h:%u, mips:%u, ifformat:%02X, format:%08X\n";
inline constexpr char LOAD_FAILED[] = "! D3DXCreateTextureFromFileEx() error code:0x%08X\n";
inline constexpr char LOAD_OK[] = "D3DXCreateTextureFromFileEx() OK\n";
inline constexpr char DESTINATION[] = "'%s'";
inline constexpr char SAVE_OK[] = "\nD3DXSaveTextureToFile() OK\n";
inline constexpr char SAVE_FAILED[] = "\n! D3DXSaveTextureToFile() error code:0x%08X\n";
inline constexpr char DONE_OK[] = " OK\n";
// Kept as designed: printed with an empty name, and no line break follows.
inline constexpr char RELEASE_FAULT[] = "exception while cleaning '%s'";

// Recompress pass.
// Kept as designed: the same messages as the first pass with their line
// breaks placed differently.
inline constexpr char RECOMPRESS[] = " recompress '%s' ...";
inline constexpr char RECOMPRESS_LOAD_FAILED[] = "\n! D3DXCreateTextureFromFileEx() error code:0x%08X\n";
inline constexpr char RECOMPRESS_LOAD_OK[] = "\nD3DXCreateTextureFromFileEx() OK\n";
inline constexpr char RECOMPRESS_SAVE_OK[] = "D3DXSaveTextureToFile() OK\n";

inline constexpr char PROCESSING_DONE[] = "processing DONE\n";
inline constexpr char RETURN_OK[] = "return OK\n";

}  // namespace texts

}  // namespace texconv
