// The block and address parsers on arbitrary text, and a block operand: a
// refusal quotes the input as every message does (escaped, a long one shortened); an accepted block has no host bits and reads back from its own text.
#include <variant>

#include "fuzz_check.h"
#include "maskcraft/address.h"
#include "maskcraft/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using maskcraft::fuzz::Require;
    const std::string_view text = maskcraft::fuzz::AsText(data, size);
    const auto block = maskcraft::ParseBlock(text);
    // An operand takes every block the strict form takes, as the same block.
    const auto operand = maskcraft::ParseBlockOperand(text);
    if (block) Require(operand && *operand == *block, "an operand reads a block differently");
    if (!block) {
        Require(block.Error().rfind(maskcraft::QuoteArgument(text) + ": ", 0) == 0, "a refusal does not quote its input");
        return 0;
    }
    std::visit(
        [](const auto& b) {
            using Block = std::decay_t<decltype(b)>;
            using Address = decltype(b.Network);
            Require(b.Prefix >= 0 && b.Prefix <= Address::kBits, "prefix out of range");
            Require(Block::Containing(b.Network, b.Prefix).Network == b.Network, "host bits left in the network");
            Require(Block::Containing(b.Given, b.Prefix).Network == b.Network, "network is not the given address's");
            const std::string canonical = b.ToString();
            const auto again = maskcraft::ParseBlock(canonical);
            Require(static_cast<bool>(again), "the canonical text is refused");
            const auto* same = std::get_if<Block>(&*again);
            Require(same && same->Network == b.Network && same->Prefix == b.Prefix, "the canonical text reads back differently");
            Require(same->ToString() == canonical, "formatting is not stable");
        },
        *block);
    // The address parsers alone agree with their formatters.
    if (const auto v6 = maskcraft::Ipv6Address::Parse(text))
        Require(maskcraft::Ipv6Address::Parse(v6->ToString())->ToValue() == v6->ToValue(), "IPv6 text round trip");
    if (const auto v4 = maskcraft::Ipv4Address::Parse(text)) Require(v4->ToString() == text, "IPv4 text round trip");
    return 0;
}
