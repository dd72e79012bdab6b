// A stand-in sibling application for the start-up test under Wine: writes the arguments it was
// started with, one per line, to args.txt beside itself.

#include <windows.h>

#include <cstdio>
#include <string>

int main() {
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    wchar_t self[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, n);
    path = path.substr(0, path.find_last_of(L'\\') + 1) + L"args.txt";
    FILE* out = _wfopen(path.c_str(), L"wb");
    if (!out) return 1;
    for (int i = 1; i < count; ++i) {
        int size = WideCharToMultiByte(CP_UTF8, 0, args[i], -1, nullptr, 0, nullptr, nullptr);
        std::string utf8(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
        WideCharToMultiByte(CP_UTF8, 0, args[i], -1, utf8.data(), size, nullptr, nullptr);
        std::fprintf(out, "%s\n", utf8.c_str());
    }
    std::fclose(out);
    LocalFree(args);
    return 0;
}
