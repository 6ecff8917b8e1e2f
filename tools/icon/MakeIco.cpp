// SPDX-License-Identifier: MIT
// rv_make_ico FILE: writes the application icon (res/AppIconDrawing) at each of its sizes as an
// .ico file, the one rvconfig.rc gives windres. The cross build compiles this with the build
// machine's compiler, since it cannot run what it makes for Windows.
#include "res/IcoFile.h"

#include <cstdio>
#include <fstream>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: rv_make_ico FILE\n", stderr);
        return 2;
    }
    const std::vector<std::uint8_t> bytes = rv::res::EncodeAppIconIco();
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "rv_make_ico: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
