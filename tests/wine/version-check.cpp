// Reads drawl.asi's version resource back through the Windows version API, as Explorer's
// Details tab does, prints what it found and compares it with what the build meant to write.
//   version-check.exe FILE VERSION PRODUCT_NAME COPYRIGHT
// VERSION is major.minor.patch. Exit status 0 when everything matches, 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// With a length of -1 the size counts the terminator: "1.2" gives 4 and a string of 3, and the
// second call writes its terminator over the string's own. A failed conversion (0) and an empty
// text (1) both give an empty string.
std::string utf8(const wchar_t* text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string result(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
  return result;
}

// Set by any mismatch and never cleared, so one run lists every difference before wmain turns it
// into the exit status.
bool failed = false;

void compare(const char* what, const std::string& found, const std::string& expected) {
  bool met = found == expected;
  std::printf("%-8s %-24s %s\n", met ? "[met]" : "[MISSED]", what, found.c_str());
  if (!met) {
    std::printf("         expected: %s\n", expected.c_str());
    failed = true;
  }
}

// Each DWORD packs two 16-bit parts, the higher one first: 0x00010002 and 0x00030000 give 1.2.3.0.
std::string dotted(DWORD high, DWORD low) {
  char text[64];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned{HIWORD(high)},
                unsigned{LOWORD(high)}, unsigned{HIWORD(low)}, unsigned{LOWORD(low)});
  return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // argc counts the program's own name, so four arguments make 5. A wrong call exits with 2, which
  // keeps it apart from a file that does not match.
  if (argc != 5) {
    std::fprintf(stderr, "usage: version-check FILE VERSION PRODUCT_NAME COPYRIGHT\n");
    return 2;
  }
  const wchar_t* file = argv[1];
  const std::string version = utf8(argv[2]);

  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(file, &ignored);
  if (size == 0) {
    std::printf("[MISSED] %s has no version resource (error %lu)\n", utf8(file).c_str(),
                GetLastError());
    return 1;
  }
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(file, 0, size, block.data())) {
    std::printf("[MISSED] cannot read the version resource of %s (error %lu)\n",
                utf8(file).c_str(), GetLastError());
    return 1;
  }

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The pointer returned leads into `block`, which must outlive it. Length and signature are
  // checked before any field is read.
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
      length < sizeof *fixed || fixed->dwSignature != 0xFEEF04BD) {
    std::printf("[MISSED] the version resource has no fixed file information\n");
    return 1;
  }
  // The fixed fields hold four parts and VERSION three, so 1.2.3 is expected as 1.2.3.0. The
  // version strings further down are compared without the added part.
  compare("file version (fixed)", dotted(fixed->dwFileVersionMS, fixed->dwFileVersionLS),
          version + ".0");
  compare("product version (fixed)",
          dotted(fixed->dwProductVersionMS, fixed->dwProductVersionLS), version + ".0");
  compare("file type", fixed->dwFileType == VFT_DLL ? "DLL" : std::to_string(fixed->dwFileType),
          "DLL");

  // The strings live under the language and code page the Translation entry names.
  WORD* translation = nullptr;
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translation), &length) ||
      length < 2 * sizeof(WORD)) {
    std::printf("[MISSED] the version resource has no translation entry\n");
    return 1;
  }
  wchar_t prefix[64];
  // Both numbers are padded to four hex digits, as the block's name requires: 0x0409 and 0x04b0
  // give 040904b0.
  std::swprintf(prefix, 64, L"\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);
  // A missing or empty string becomes "(none)", so it shows in the output as a mismatch instead of
  // ending the run.
  auto text = [&](const wchar_t* name) -> std::string {
    wchar_t* value = nullptr;
    UINT chars = 0;
    std::wstring path = std::wstring(prefix) + name;
    if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &chars) ||
        chars == 0)
      return "(none)";
    return utf8(value);
  };
  compare("ProductName", text(L"ProductName"), utf8(argv[3]));
  compare("ProductVersion", text(L"ProductVersion"), version);
  compare("FileVersion", text(L"FileVersion"), version);
  compare("LegalCopyright", text(L"LegalCopyright"), utf8(argv[4]));
  std::string description = text(L"FileDescription");
  bool described = description != "(none)" && !description.empty();
  std::printf("%-8s %-24s %s\n", described ? "[met]" : "[MISSED]", "FileDescription",
              description.c_str());
  // The description has no expected text, only the demand that there is one. It bypasses compare,
  // so its result has to be added here.
  failed = failed || !described;

  return failed ? 1 : 0;
}
