#include "block_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "maskcraft/span_list.h"
#include "command_line.h"
#include "maskcraft/text.h"

namespace maskcraft {
Checked ReadBlockFile(const std::string& path, const BlockSink& take) {
    const bool stdinput = path == "-";
    const std::string name = InputName(path);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> owned(stdinput ? nullptr : std::fopen(path.c_str(), "rb"),
                                                          [](std::FILE* f) { return std::fclose(f); });
    std::FILE* file = stdinput ? stdin : owned.get();
    if (!file) return Refusal(name + ": " + std::strerror(errno));
    std::string pending;  // a line split between two reads
    std::unique_ptr<char[]> chunk(new char[std::size_t{1} << 16]);
    std::size_t number = 0;
    SpanListReader reader;
    const auto line = [&](std::string_view text) -> Checked {
        ++number;
        const std::string where = name + ":" + std::to_string(number);
        const auto block = reader.Read(text);
        if (!block) return Refusal(where + ": " + block.Error());
        if (!*block) return kDone;
        return take(**block, where);
    };
    for (;;) {
        const std::size_t got = std::fread(chunk.get(), 1, std::size_t{1} << 16, file);
        std::string_view data(chunk.get(), got);
        while (!data.empty()) {
            const std::size_t end = data.find('\n');
            if (end == std::string_view::npos) {
                // Held only as far as the reader would refuse it.
                const std::size_t most = SpanListReader::kLongestRow + 1;
                pending.append(data.substr(0, most - std::min(most, pending.size())));
                break;
            }
            if (!pending.empty()) pending.append(data.substr(0, end));
            const Checked taken = line(pending.empty() ? data.substr(0, end) : std::string_view(pending));
            pending.clear();
            if (!taken) return taken;
            data.remove_prefix(end + 1);
        }
        if (got == 0) break;
    }
    if (std::ferror(file)) return Refusal(name + ": " + std::strerror(errno));
    if (!pending.empty())
        if (auto last = line(pending); !last) return last;
    if (auto end = reader.End(); !end) return Refusal(name + ": " + end.Error());
    return kDone;
}

}  // namespace maskcraft
