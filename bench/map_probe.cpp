// The address map at the planner's size: for each plan, the map is given
// the listing and paints it into an image, timed from setListing() to the
// end of the paint (the map's model and its drawing, not the planning).
//
// usage: map_probe ROUNDS [PNG_FOLDER]
// prints one line a plan: name=... median_ns=... p95_ns=... mode=spans|density
// and, with a folder, writes each plan's map there as NAME.png.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "planner/address_map.h"
#include "maskcraft/plan_input.h"
#include "paint_probe.h"

using namespace maskcraft;
using namespace maskcraft::bench;

namespace {

// One size for the widget, the image painted into, the paint rectangle and the saved PNG, so a
// written picture shows the map at the size that was timed.
const QSize kMapSize(640, 240);

Ipv4Block Block4(const char* text) { return *ParseIpv4Block(text); }

// Random blocks of /22 to /30 inside 10.0.0.0/8, the same every run.
Ipv4Set RandomTaken(int count) {
    // The seed fixes the generator's sequence, but the standard leaves uniform_int_distribution's
    // mapping to the library, so the same blocks come back only with the same standard library.
    std::mt19937 random(20261217);
    std::vector<Ipv4Block> blocks;
    for (int i = 0; i < count; ++i) {
        const int prefix = std::uniform_int_distribution<int>(22, 30)(random);
        // The mask keeps the low 24 bits of the draw and the OR sets the first octet to 10: a draw
        // of 0xC0A80105 becomes 0x0AA80105, which is 10.168.1.5.
        const std::uint32_t at = 0x0a000000u | (random() & 0x00ffffffu);
        blocks.push_back(Ipv4Block::Containing(Ipv4Address(at), prefix));
    }
    // The draws may repeat or overlap, so count is the number of draws, not of separate taken
    // blocks.
    return Ipv4Set::Of(blocks);
}

std::shared_ptr<const std::vector<HostRequest>> Requests(std::vector<HostRequest> requests) {
    return std::make_shared<const std::vector<HostRequest>>(std::move(requests));
}

// A plan that cannot be placed ends the program with status 1. Plans() builds its whole list
// before main times the first entry, so such a failure leaves no result lines behind.
std::shared_ptr<const PlanListing> Vlsm(const char* block, std::vector<HostRequest> requests, const Ipv4Set& taken) {
    auto plan = VlsmPlan::Place(Block4(block), *VlsmRequests::Arrange(Requests(std::move(requests))), taken);
    if (!plan) {
        std::fprintf(stderr, "%s\n", plan.Error().c_str());
        std::exit(1);
    }
    return std::make_shared<PlanListing>(std::move(*plan));
}

// The name is printed as the name= value and also becomes the PNG's file name, so it must hold no
// spaces or slashes.
struct Plan {
    const char* name;
    std::shared_ptr<const PlanListing> listing;
};

std::vector<Plan> Plans() {
    const Ipv4Set taken = RandomTaken(10000);
    // A generator apart from RandomTaken's, so changing the number of taken blocks leaves the
    // request sizes as they are. Even at 4096 addresses each, 300 requests come to 1,228,800 of
    // the 16,777,216 in a /8.
    std::mt19937 random(7);
    std::vector<HostRequest> many;
    for (int i = 0; i < 300; ++i)
        many.push_back({"site" + std::to_string(i + 1), std::uniform_int_distribution<std::uint64_t>(2, 4000)(random), -1});
    // For IPv4 text only: std::get throws if the parsed block is of the other kind, which is why
    // the IPv6 plan below calls ParseIpv6Block itself.
    const auto split = [](const char* block, const char* prefix) {
        return *ParseSplitSize(std::get<Ipv4Block>(*ParseBlock(block)), prefix, {});
    };
    // Sizes far apart on purpose of comparison: before taken space counts, a /8 into /30 is 2^22 =
    // 4,194,304 subnets and a /32 into /64 is 2^32, while the /22 into /26 is only 16.
    return {
        {"split_10_8_into_30_with_10000_taken",
         std::make_shared<PlanListing>(split("10.0.0.0/8", "/30"), taken)},
        {"vlsm_10_8_300_requests_10000_taken", Vlsm("10.0.0.0/8", many, taken)},
        {"split_2001_db8_32_into_64", std::make_shared<PlanListing>(*ParseSplitSize(*ParseIpv6Block("2001:db8::/32"), "/64", {}))},
        {"vlsm_small_named",
         Vlsm("10.0.0.0/24", {{"sales", 60, -1}, {"office", 28, -1}, {"lab", 12, -1}, {"printers", 5, -1}, {"link", 2, -1}},
              Ipv4Set::Of({Block4("10.0.0.64/28"), Block4("10.0.0.160/29")}))},
        {"split_192_168_0_0_22_into_26_with_taken",
         std::make_shared<PlanListing>(split("192.168.0.0/22", "/26"),
                                       Ipv4Set::Of({Block4("192.168.0.64/26"), Block4("192.168.1.0/25"),
                                                    Block4("192.168.2.10/31"), Block4("192.168.3.200/29")}))},
    };
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: map_probe ROUNDS [PNG_FOLDER]\n");
        return 2;
    }
    // atoi gives 0 for text that is no number. At least one round keeps times from being empty
    // when the median is read from it.
    const int rounds = std::max(1, std::atoi(argv[1]));
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    AddressMap map;
    map.resize(kMapSize);
    QImage target(kMapSize, QImage::Format_ARGB32_Premultiplied);
    for (const Plan& plan : Plans()) {
        std::vector<long long> times;
        for (int i = 0; i < rounds; ++i) {
            map.setListing(nullptr);  // nothing kept from the round before
            // The clock starts after the old listing is dropped, so letting go of it is not part
            // of the sample.
            const long long start = MonotonicNs();
            map.setListing(plan.listing);
            QPainter painter(&target);
            map.paintMap(painter, QRectF(QPointF(), QSizeF(kMapSize)));
            // Ended by hand, because the painter's destructor would run only after the clock had
            // been read.
            painter.end();
            times.push_back(MonotonicNs() - start);
        }
        std::sort(times.begin(), times.end());
        const bool dense = PlanMap(*plan.listing).SpanCount() > UInt128{PlanMap::kMaxSpans};
        // With 20 rounds the median is index 10, the upper of the two middle times, and p95 is
        // index 19, the slowest. With one round both are index 0.
        std::printf("name=%s median_ns=%lld p95_ns=%lld mode=%s\n", plan.name, times[times.size() / 2],
                    times[std::min(times.size() - 1, times.size() * 95 / 100)], dense ? "density" : "spans");
        if (!folder.isEmpty()) {
            map.setSelectedRow(UInt128{1});
            map.image(kMapSize).save(QDir(folder).filePath(QString::fromLatin1(plan.name) + QStringLiteral(".png")));
            // The selection is only for the picture. Cleared here, it does not carry over into the
            // next plan's timed paints.
            map.setSelectedRow(std::nullopt);
        }
    }
    return 0;
}
