// The floor for `maskcraft-report split 10.0.0.0/8 /30`: the same bytes,
// formatted with std::to_chars into a buffer and written with write(2) in
// 64 KiB chunks, with nothing else in the loop. bench/classless_rows.py
// checks that both outputs are identical before timing them.
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <string_view>

namespace {

char buffer[1 << 16];
std::size_t used = 0;

void Flush() {
    for (std::size_t done = 0; done < used;) {
        const ssize_t n = write(1, buffer + done, used - done);
        if (n <= 0) _exit(1);
        done += static_cast<std::size_t>(n);
    }
    used = 0;
}

char* Quad(char* p, std::uint32_t a) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        p = std::to_chars(p, p + 3, a >> shift & 255).ptr;
        if (shift != 0) *p++ = '.';
    }
    return p;
}

char* Pad(char* p, char* start, std::size_t width) {
    while (p < start + width) *p++ = ' ';
    return p;
}

}  // namespace

int main() {
    constexpr std::string_view kHead =
        "Block 10.0.0.0/8, new prefix /30, mask 255.255.255.252, 4194304 of 4194304 subnets, 2 usable hosts per "
        "subnet\n      #  Network             Mask             First host       Last host        Broadcast        Hosts\n";
    std::memcpy(buffer, kHead.data(), kHead.size());
    used = kHead.size();
    for (std::uint32_t i = 0; i < (1u << 22); ++i) {
        if (sizeof buffer - used < 256) Flush();
        char* p = buffer + used;
        char* start = p;
        char digits[8];
        const char* end = std::to_chars(digits, digits + sizeof digits, i + 1).ptr;
        p = Pad(p, start, 7 - static_cast<std::size_t>(end - digits));
        p = std::copy(static_cast<const char*>(digits), end, p);
        *p++ = ' ';
        *p++ = ' ';
        const std::uint32_t network = 0x0A000000u + (i << 2);
        start = p;
        p = Quad(p, network);
        *p++ = '/';
        *p++ = '3';
        *p++ = '0';
        p = Pad(p, start, 20);
        start = p;
        p = Pad(Quad(p, 0xFFFFFFFCu), start, 17);
        start = p;
        p = Pad(Quad(p, network + 1), start, 17);
        start = p;
        p = Pad(Quad(p, network + 2), start, 17);
        start = p;
        p = Pad(Quad(p, network + 3), start, 17);
        *p++ = '2';
        *p++ = '\n';
        used = static_cast<std::size_t>(p - buffer);
    }
    Flush();
    return 0;
}
