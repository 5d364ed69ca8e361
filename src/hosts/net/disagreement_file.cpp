// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/net/disagreement_file.h"

#include <cstdio>

#include <unistd.h>

#include "hosts/key_script/shown_text.h"

namespace qv::net {

void KeepDisagreedMatch(const std::string& script, const std::string& path) {
    const std::string file = path.empty() ? "quindravolex-match-" + std::to_string(getpid()) + ".qvs" : path;
    std::FILE* out = std::fopen(file.c_str(), "wb");
    bool written = out != nullptr && std::fputs(script.c_str(), out) >= 0;
    if (out != nullptr) written = std::fclose(out) == 0 && written;
    if (written)
        std::fprintf(stderr, "quindravolex: the match's keys are in %s\n", ShownPath(file).c_str());
    else
        std::fprintf(stderr, "quindravolex: cannot write the match's keys to %s\n", ShownPath(file).c_str());
}

}  // namespace qv::net
