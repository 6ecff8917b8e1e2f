// SPDX-License-Identifier: MIT
#include "sim/UnitSimulator.h"

#include "protocol/DeviceRecord.h"
#include "protocol/HostFrame.h"
#include "protocol/ParamFrame.h"
#include "protocol/TextConv.h"
#include "sim/UnitCodec.h"

#include <gtest/gtest.h>

#include <set>

namespace rv::sim {
namespace {

// Units are numbered from 1, as the simulator numbers them for --units.
std::vector<SimUnit> FactoryUnits(std::uint32_t count)
{
    std::vector<SimUnit> units;
    for (std::uint32_t n = 1; n <= count; ++n) {
        units.push_back(MakeFactoryUnit(n));
    }
    return units;
}

// A ParamFrame request for a unit, as the tool sends it.
Bytes ParamRequest(const MacAddress& mac, unsigned code, const ParamRecords& records = {})
{
    // For write codes the payload comes from records; reads take the empty default.
    return BuildParamRequest(mac, BuildParamFrame(code, records));
}

// The ParamFrame of a 10/11 reply, cut to the length in bytes 1-2.
ByteView FrameOf(const Bytes& reply)
{
    // Bytes 1-2 hold the frame length, high byte first; the trailing host checksum falls outside
    // it. With 0x00 0x09 there, the view is 9 bytes long from kHostPayloadOffset.
    const auto length = static_cast<std::size_t>((reply[1] << 8) | reply[2]);
    return ByteView(reply).subspan(kHostPayloadOffset, length);
}

class UnitSimulatorTest : public ::testing::Test
{
protected:
    // Three units by default, so that a request naming one of them can be seen to leave the other
    // two silent.
    UnitSimulator makeSimulator(SimOptions options = {}, std::uint32_t count = 3)
    {
        return UnitSimulator(FactoryUnits(count), options);
    }
    MacAddress mac(std::uint32_t number) const { return FactoryMac(number); }
};

TEST_F(UnitSimulatorTest, EveryUnitAnswersDiscoveryWithItsOwnRecord)
{
    UnitSimulator sim = makeSimulator({}, 3);
    // A search names no MAC, so every unit answers, and in unit order: replies[i] is checked
    // against units()[i].
    const HandleResult result = sim.handleDatagram(BuildDiscoverRequest());
    ASSERT_EQ(result.replies.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const Bytes& d = result.replies[i].datagram;
        ASSERT_GE(d.size(), 23u);
        EXPECT_EQ(d[0], kReplyMarker);
        // Byte 0 marks a reply and byte 3 holds its command; discovery replies carry 2.
        EXPECT_EQ(d[3], 2);
        // The checksum covers byte 3 up to the byte before the last, and the last byte holds it:
        // subspan(3, size - 4).
        EXPECT_EQ(d.back(), HostChecksum(ByteView(d).subspan(3, d.size() - 4)));
        const DeviceRecord device = DecodeDiscoveryReply(d);
        EXPECT_EQ(device.mac, sim.units()[i].mac);
        EXPECT_EQ(device.ip, sim.units()[i].ip);
        EXPECT_EQ(device.firmware, sim.units()[i].firmware);
        EXPECT_EQ(device.name, sim.units()[i].name);
    }
    // Unit 1's factory record: its Chinese name, the first host address, and the MAC that
    // discovery shows without dashes.
    EXPECT_EQ(DecodeDiscoveryReply(result.replies[0].datagram).name, "一号机房监控主机");
    EXPECT_EQ(DecodeDiscoveryReply(result.replies[0].datagram).ipText(), "192.168.0.10");
    EXPECT_EQ(DecodeDiscoveryReply(result.replies[0].datagram).macText(), "023C7A000001");
}

TEST_F(UnitSimulatorTest, AThousandUnitsHaveDistinctAddresses)
{
    UnitSimulator sim = makeSimulator({}, 1000);
    const HandleResult result = sim.handleDatagram(BuildDiscoverRequest());
    ASSERT_EQ(result.replies.size(), 1000u);
    std::set<std::string> macs;
    std::set<std::string> ips;
    for (const SimReply& r : result.replies) {
        const DeviceRecord d = DecodeDiscoveryReply(r.datagram);
        macs.insert(d.macText());
        ips.insert(d.ipText());
    }
    // Both sets must keep all 1000 entries, so that no two units share a MAC or an address.
    EXPECT_EQ(macs.size(), 1000u);
    EXPECT_EQ(ips.size(), 1000u);
    // 200 units per /24, hosts .10 to .209: never a network or broadcast address.
    EXPECT_EQ(FormatDottedQuad(FactoryIp(200)), "192.168.0.209");
    // Unit 201 starts the next /24, again at host .10.
    EXPECT_EQ(FormatDottedQuad(FactoryIp(201)), "192.168.1.10");
    // The unit number fills the last three bytes: 1000 is 0x0003E8.
    EXPECT_EQ(FormatMacDashed(FactoryMac(1000)), "02-3C-7A-00-03-E8");
}

TEST_F(UnitSimulatorTest, OnlyTheUnitNamedByTheMacAnswers)
{
    UnitSimulator sim = makeSimulator();
    // Flipping one bit of the checksum has to make the request unanswered.
    Bytes badSum = BuildReadNetRequest(mac(2));
    badSum.back() ^= 1;
    // A reply datagram (command 3) that names unit 2 must not be taken as a request.
    Bytes reply = BuildHostReply(3, mac(2), Bytes(NetRecord::kSize, 0)); // another unit's reply

    struct Case
    {
        const char* what;
        Bytes request;
        std::size_t replies;
    };
    const Case cases[] = {
        {"unit 2", BuildReadNetRequest(mac(2)), 1},
        {"unit 2 parameters", ParamRequest(mac(2), kBaseRead), 1},
        {"unknown MAC", BuildReadNetRequest(mac(9)), 0},
        {"zero MAC", BuildReadNetRequest(MacAddress{}), 0},
        {"bad checksum", badSum, 0},
        {"a reply", reply, 0},
        {"empty", Bytes{}, 0},
    };
    // For an answered case, unit is the zero-based index, so unit 2 shows as 1; bytes 4-9 carry
    // the answering MAC.
    for (const Case& c : cases) {
        const HandleResult result = sim.handleDatagram(c.request);
        ASSERT_EQ(result.replies.size(), c.replies) << c.what;
        if (c.replies == 1) {
            EXPECT_EQ(result.replies[0].unit, 1u) << c.what;
            const Bytes& d = result.replies[0].datagram;
            EXPECT_EQ(MacAddress({d[4], d[5], d[6], d[7], d[8], d[9]}), mac(2)) << c.what;
        }
    }
}

TEST_F(UnitSimulatorTest, NetworkSettingsReplyCarriesTheWholeRecord)
{
    UnitSimulator sim = makeSimulator();
    const HandleResult result = sim.handleDatagram(BuildReadNetRequest(mac(1)));
    ASSERT_EQ(result.replies.size(), 1u);
    const Bytes& d = result.replies[0].datagram;
    // 10 bytes of header (marker, two length bytes, command, six MAC bytes), then the whole
    // record, then the checksum.
    ASSERT_EQ(d.size(), 10 + NetRecord::kSize + 1);
    EXPECT_EQ(d[0], kReplyMarker);
    EXPECT_EQ(d[3], 3);
    ByteReader r(d, kHostPayloadOffset);
    NetRecord net;
    net.decode(r);
    EXPECT_EQ(net, sim.units()[0].net);
    EXPECT_EQ(FormatDottedQuad(net.staticIp), "192.168.0.10");
}

TEST_F(UnitSimulatorTest, WrittenChannelIsReadBack)
{
    UnitSimulator sim = makeSimulator();
    // Only channels[2] is filled in; the write code picks the channel by adding its index to
    // kChannelWriteBase.
    ParamRecords written;
    ChannelRecord& c = written.channels[2];
    c.source = 66;
    c.upper1 = 123.5f;
    c.attribute = 5;
    c.alarmDelay = 900;
    c.name1 = {0xB9, 0xE2}; // "光" in GBK
    const std::uint8_t writeCode = kChannelWriteBase + 2;

    HandleResult result = sim.handleDatagram(ParamRequest(mac(1), writeCode, written));
    EXPECT_TRUE(result.stateChanged);
    ASSERT_EQ(result.replies.size(), 1u);
    // The acknowledgement: 7E, the sub-command, the trailer for unit version 1000, the check.
    const Bytes& ack = result.replies[0].datagram;
    // With default options the acknowledgement uses reply command 10.
    EXPECT_EQ(ack[3], 10);
    const ByteView frame = FrameOf(ack);
    ASSERT_EQ(frame.size(), 9u);
    // Only the first seven bytes are fixed here. The last two are left to ParseParamFrame, which
    // must accept the frame and report the write code.
    const Bytes head(frame.begin(), frame.begin() + 7);
    EXPECT_EQ(head, (Bytes{0x7E, writeCode, 0x99, 10, 0, 0x04, 0x00}));
    EXPECT_EQ(ack.back(), HostChecksum(ByteView(ack).subspan(3, ack.size() - 4)));
    ParamRecords tool;
    EXPECT_EQ(ParseParamFrame(frame, static_cast<std::uint16_t>(frame.size()), tool).code(), writeCode);

    // A read changes nothing; it must return exactly the channel that was written.
    result = sim.handleDatagram(ParamRequest(mac(1), kChannelReadBase + 2));
    EXPECT_FALSE(result.stateChanged);
    ASSERT_EQ(result.replies.size(), 1u);
    const ByteView reply = FrameOf(result.replies[0].datagram);
    // A channel reply holds the two head bytes, one channel's payload and the trailer.
    EXPECT_EQ(reply.size(), 2 + ChannelRecord::kPayloadSize + kTrailerSize);
    ASSERT_EQ(ParseParamFrame(reply, static_cast<std::uint16_t>(reply.size()), tool).code(), kChannelReadBase + 2);
    EXPECT_EQ(tool.channels[2], c);
    // The other units keep their own channel.
    EXPECT_EQ(sim.units()[1].params.channels[2], MakeFactoryUnit(2).params.channels[2]);
}

TEST_F(UnitSimulatorTest, TrailerCarriesTheConfiguredVersion)
{
    struct Case
    {
        std::uint16_t version;
        std::uint8_t hundreds;
        std::uint8_t rest;
        ParseOutcome outcome;
    };
    // The trailer holds the version as hundreds and remainder: 1099 gives 10 and 99. The tool's
    // parser takes 703 to 1099, so 702 and 1100 must be turned away by the version gate, not by
    // the check.
    const Case cases[] = {
        {1000, 10, 0, ParseOutcome::Accepted},       {703, 7, 3, ParseOutcome::Accepted},
        {1099, 10, 99, ParseOutcome::Accepted},      {702, 7, 2, ParseOutcome::VersionRefused},
        {1100, 11, 0, ParseOutcome::VersionRefused},
    };
    for (const Case& c : cases) {
        SimOptions options;
        options.unitVersion = c.version;
        UnitSimulator sim = makeSimulator(options, 1);
        const HandleResult result = sim.handleDatagram(ParamRequest(mac(1), kLedRead));
        ASSERT_EQ(result.replies.size(), 1u);
        const ByteView frame = FrameOf(result.replies[0].datagram);
        const std::size_t L = frame.size();
        // Offsets are counted from the end, so the check does not depend on how long the LED
        // payload is.
        EXPECT_EQ(frame[L - 7], 0x99) << c.version;
        EXPECT_EQ(frame[L - 6], c.hundreds) << c.version;
        EXPECT_EQ(frame[L - 5], c.rest) << c.version;
        ParamRecords tool;
        EXPECT_EQ(ParseParamFrame(frame, static_cast<std::uint16_t>(L), tool).outcome, c.outcome) << c.version;
    }
}

TEST_F(UnitSimulatorTest, ReplyOptionsShapeParamReplies)
{
    SimOptions alt;
    // Reply command 11 changes only byte 3: the frame still parses as the GPRS record of this
    // unit.
    alt.replyCommand = 11;
    UnitSimulator altSim = makeSimulator(alt, 1);
    HandleResult result = altSim.handleDatagram(ParamRequest(mac(1), kGprsRead));
    ASSERT_EQ(result.replies.size(), 1u);
    EXPECT_EQ(result.replies[0].datagram[3], 11);
    ParamRecords tool;
    ByteView frame = FrameOf(result.replies[0].datagram);
    ASSERT_EQ(ParseParamFrame(frame, static_cast<std::uint16_t>(frame.size()), tool).code(), kGprsRead);
    EXPECT_EQ(tool.gprs, altSim.units()[0].params.gprs);

    SimOptions corrupt;
    // With corruptCheck, the tool's parser drops the reply.
    corrupt.corruptCheck = true;
    UnitSimulator corruptSim = makeSimulator(corrupt, 1);
    result = corruptSim.handleDatagram(ParamRequest(mac(1), kBaseRead));
    ASSERT_EQ(result.replies.size(), 1u);
    frame = FrameOf(result.replies[0].datagram);
    EXPECT_EQ(ParseParamFrame(frame, static_cast<std::uint16_t>(frame.size()), tool).outcome, ParseOutcome::Dropped);
}

TEST_F(UnitSimulatorTest, NeverAnsweredSubCommandsAreIgnoredWhole)
{
    SimOptions options;
    options.neverAnswer.set(71);                  // read relay 3
    options.neverAnswer.set(kRelayWriteBase + 2); // write relay 3
    UnitSimulator sim = makeSimulator(options, 1);
    ParamRecords written;
    written.relays[2] = {2, 7, 8};

    // An ignored sub-command gets no reply, and a write under one is not applied: no state change,
    // and relay 3 keeps its factory value.
    EXPECT_TRUE(sim.handleDatagram(ParamRequest(mac(1), 71)).replies.empty());
    const HandleResult write = sim.handleDatagram(ParamRequest(mac(1), kRelayWriteBase + 2, written));
    EXPECT_TRUE(write.replies.empty());
    EXPECT_FALSE(write.stateChanged);
    EXPECT_EQ(sim.units()[0].params.relays[2], MakeFactoryUnit(1).params.relays[2]);
    // Its neighbours are answered.
    EXPECT_EQ(sim.handleDatagram(ParamRequest(mac(1), 70)).replies.size(), 1u);
    // The codes on either side of the ignored read are still answered.
    EXPECT_EQ(sim.handleDatagram(ParamRequest(mac(1), 72)).replies.size(), 1u);
}

TEST_F(UnitSimulatorTest, DroppedRepliesStillTakeEffect)
{
    SimOptions all;
    // With probability 1 every reply of the search is lost, and each loss is counted in dropped.
    all.dropProbability = 1.0;
    UnitSimulator sim = makeSimulator(all, 5);
    HandleResult result = sim.handleDatagram(BuildDiscoverRequest());
    EXPECT_TRUE(result.replies.empty());
    EXPECT_EQ(result.dropped, 5u);

    ParamRecords written;
    written.base.heartbeatInterval = 77;
    // The write still lands although its reply is lost.
    result = sim.handleDatagram(ParamRequest(mac(3), kBaseWrite, written));
    EXPECT_TRUE(result.replies.empty());
    EXPECT_TRUE(result.stateChanged);
    EXPECT_EQ(sim.units()[2].params.base.heartbeatInterval, 77);

    // Some lost, some not; the same seed loses the same ones.
    SimOptions half;
    half.dropProbability = 0.5;
    half.seed = 42;
    // Two simulators with the same seed must lose the same units' replies. The bounds are wide
    // around half of 200, and every reply is either sent or counted as dropped.
    UnitSimulator a = makeSimulator(half, 200);
    UnitSimulator b = makeSimulator(half, 200);
    const HandleResult ra = a.handleDatagram(BuildDiscoverRequest());
    const HandleResult rb = b.handleDatagram(BuildDiscoverRequest());
    EXPECT_GT(ra.replies.size(), 50u);
    EXPECT_LT(ra.replies.size(), 150u);
    EXPECT_EQ(ra.replies.size() + ra.dropped, 200u);
    ASSERT_EQ(ra.replies.size(), rb.replies.size());
    for (std::size_t i = 0; i < ra.replies.size(); ++i) {
        EXPECT_EQ(ra.replies[i].unit, rb.replies[i].unit);
    }
}

// What a unit makes of its nth hearing of one request: whether its reply is lost or doubled depends
// on the seed and on that alone, not on what else the units heard before.
TEST_F(UnitSimulatorTest, ReplyFatesFollowTheSeedAndTheRequestsOwnHistory)
{
    SimOptions options;
    options.dropProbability = 0.3;
    options.duplicateProbability = 0.3;
    options.seed = 11;
    UnitSimulator quiet = makeSimulator(options, 2);
    UnitSimulator busy = makeSimulator(options, 2);
    std::size_t lost = 0;
    std::size_t doubled = 0;
    // Four rounds over every channel read, 128 answers in all. The busy simulator also hears a
    // search and unit 2's read before each of unit 1's.
    for (int round = 0; round < 4; ++round) {
        for (unsigned code = kChannelReadBase; code < kChannelReadBase + kChannelCount; ++code) {
            // The busy unit hears other traffic in between: a search, another unit's read.
            busy.handleDatagram(BuildDiscoverRequest());
            busy.handleDatagram(ParamRequest(mac(2), code));
            const HandleResult a = quiet.handleDatagram(ParamRequest(mac(1), code));
            const HandleResult b = busy.handleDatagram(ParamRequest(mac(1), code));
            // Equal results show that a reply's fate depends on the seed, the unit, the request
            // and how often it was heard, not on other traffic.
            ASSERT_EQ(a.replies.size(), b.replies.size()) << code << " round " << round;
            ASSERT_EQ(a.dropped, b.dropped);
            lost += a.dropped;
            doubled += a.replies.size() == 2 ? 1 : 0;
            // A doubled reply is sent as two identical datagrams.
            if (a.replies.size() == 2) {
                EXPECT_EQ(a.replies[0].datagram, a.replies[1].datagram);
            }
        }
    }
    // 128 answers: some of each fate, none of them all.
    EXPECT_GT(lost, 15u);
    EXPECT_LT(lost, 65u);
    EXPECT_GT(doubled, 10u);
    EXPECT_LT(doubled, 50u);

    options.dropProbability = 0.0;
    options.duplicateProbability = 1.0;
    UnitSimulator twice = makeSimulator(options, 3);
    // With duplication certain, a search of three units yields six datagrams and a single network
    // read yields two.
    EXPECT_EQ(twice.handleDatagram(BuildDiscoverRequest()).replies.size(), 6u);
    EXPECT_EQ(twice.handleDatagram(BuildReadNetRequest(mac(3))).replies.size(), 2u);
}

// A damaged reply fails its check (never the version gate): the tool drops it whatever bit was hit.
TEST_F(UnitSimulatorTest, DamagedParamRepliesFailTheirCheckAndOnlyThem)
{
    SimOptions options;
    options.damageProbability = 0.5;
    UnitSimulator sim = makeSimulator(options, 1);
    std::size_t damaged = 0;
    for (int round = 0; round < 4; ++round) {
        // Four rounds over every slot read, 128 replies; the bounds sit around half of them.
        for (unsigned code = kSlotReadBase; code < kSlotReadBase + kModbusSlotCount; ++code) {
            const HandleResult result = sim.handleDatagram(ParamRequest(mac(1), code));
            ASSERT_EQ(result.replies.size(), 1u);
            const ByteView frame = FrameOf(result.replies[0].datagram);
            ParamRecords tool;
            const ParseOutcome outcome = ParseParamFrame(frame, static_cast<std::uint16_t>(frame.size()), tool).outcome;
            // result.damaged tells which reply was hit; exactly those must fail the check and the
            // rest must parse.
            EXPECT_EQ(outcome, result.damaged == 1 ? ParseOutcome::Dropped : ParseOutcome::Accepted) << code;
            damaged += result.damaged;
        }
    }
    EXPECT_GT(damaged, 35u);
    EXPECT_LT(damaged, 93u);
    // Discovery and the network settings are no ParamFrames: untouched.
    options.damageProbability = 1.0;
    UnitSimulator all = makeSimulator(options, 1);
    // Even at probability 1, the search reply still decodes to the right MAC, and the network
    // reply reports no damage.
    EXPECT_EQ(DecodeDiscoveryReply(all.handleDatagram(BuildDiscoverRequest()).replies.at(0).datagram).mac, mac(1));
    EXPECT_EQ(all.handleDatagram(BuildReadNetRequest(mac(1))).damaged, 0u);
}

// Both count the parameter requests a unit hears, each unit for itself: after the third, unit 1
// answers with another version; after the fifth it is gone, and its neighbour is not.
TEST_F(UnitSimulatorTest, AVersionChangeAndAVanishingLandAfterTheirRequestCount)
{
    SimOptions options;
    options.versionChangeAfter = 3;
    options.laterVersion = 600;
    options.vanishAfter = 5;
    UnitSimulator sim = makeSimulator(options, 2);
    // Reads the version back from the trailer: 100 × hundreds + remainder, so 10 and 0 give 1000.
    const auto versionOf = [](const HandleResult& result) {
        const ByteView frame = FrameOf(result.replies.at(0).datagram);
        return 100 * frame[frame.size() - 6] + frame[frame.size() - 5];
    };
    // A network read is not a parameter request and does not count towards either limit.
    EXPECT_EQ(sim.handleDatagram(BuildReadNetRequest(mac(1))).replies.size(), 1u); // no parameter request
    // Requests one to three: still the configured version.
    for (unsigned code = kRelayReadBase; code < kRelayReadBase + 3; ++code) {
        EXPECT_EQ(versionOf(sim.handleDatagram(ParamRequest(mac(1), code))), 1000) << code;
    }
    ParamRecords written;
    written.relays[3] = {2, 7, 8};
    // The fourth request is past the limit of 3, so its reply carries 600.
    HandleResult fourth = sim.handleDatagram(ParamRequest(mac(1), kRelayWriteBase + 3, written));
    EXPECT_EQ(versionOf(fourth), 600);
    EXPECT_TRUE(fourth.stateChanged); // the unit took the write before answering with its new version
    EXPECT_EQ(versionOf(sim.handleDatagram(ParamRequest(mac(1), kBaseRead))), 600);

    written.relays[4] = {2, 9, 9};
    // The sixth request is past the limit of 5: no reply, no effect, counted as ignored, and relay
    // 4 keeps its factory value.
    const HandleResult sixth = sim.handleDatagram(ParamRequest(mac(1), kRelayWriteBase + 4, written));
    EXPECT_TRUE(sixth.replies.empty());
    EXPECT_FALSE(sixth.stateChanged);
    EXPECT_EQ(sixth.ignored, 1u);
    EXPECT_EQ(sim.units()[0].params.relays[4], MakeFactoryUnit(1).params.relays[4]);
    // Once gone, the unit answers no kind of request, network reads and searches included.
    EXPECT_TRUE(sim.handleDatagram(BuildReadNetRequest(mac(1))).replies.empty());
    // Only the neighbour, index 1, still answers a search.
    const HandleResult search = sim.handleDatagram(BuildDiscoverRequest());
    ASSERT_EQ(search.replies.size(), 1u);
    EXPECT_EQ(search.replies[0].unit, 1u);
    // Unit 2's count is its own, so it still answers with 1000.
    EXPECT_EQ(versionOf(sim.handleDatagram(ParamRequest(mac(2), kBaseRead))), 1000);
}

// A second host answering for others: whatever MAC a request names, the impostor acts on it and
// answers with its own MAC and its own records.
TEST_F(UnitSimulatorTest, AnImpostorAnswersEveryMacWithItsOwn)
{
    SimOptions options;
    options.impostor = true;
    UnitSimulator impostor(std::vector<SimUnit>{MakeFactoryUnit(9)}, options);
    // Requests naming unit 1, unit 2 and the impostor itself are all answered with unit 9's MAC.
    for (const Bytes& request : {ParamRequest(mac(1), kChannelReadBase + 4), BuildReadNetRequest(mac(2)),
                                 ParamRequest(mac(9), kChannelReadBase + 4)}) {
        const HandleResult result = impostor.handleDatagram(request);
        ASSERT_EQ(result.replies.size(), 1u);
        const Bytes& d = result.replies[0].datagram;
        EXPECT_EQ(MacAddress({d[4], d[5], d[6], d[7], d[8], d[9]}), mac(9));
    }
    ParamRecords tool;
    // The read names unit 1 but returns unit 9's channel. Factory channels differ between units,
    // so the two checks below tell them apart.
    const HandleResult read = impostor.handleDatagram(ParamRequest(mac(1), kChannelReadBase + 4));
    const ByteView frame = FrameOf(read.replies.at(0).datagram);
    ASSERT_EQ(ParseParamFrame(frame, static_cast<std::uint16_t>(frame.size()), tool).code(), kChannelReadBase + 4);
    EXPECT_EQ(tool.channels[4], MakeFactoryUnit(9).params.channels[4]);
    EXPECT_NE(tool.channels[4], MakeFactoryUnit(1).params.channels[4]);
}

TEST_F(UnitSimulatorTest, NetworkWritesDefaultsAndMacChange)
{
    UnitSimulator sim = makeSimulator({}, 2);
    // Each call runs a fresh search and decodes the reply of the unit at the given index.
    const auto discover = [&sim](std::size_t unit) {
        return DecodeDiscoveryReply(sim.handleDatagram(BuildDiscoverRequest()).replies.at(unit).datagram);
    };

    // A static address is taken over and announced.
    NetRecord net = sim.units()[0].net;
    net.staticIp = ParseDottedQuad("10.1.2.3");
    net.tail[100] = 0x5A;
    EXPECT_TRUE(sim.handleDatagram(BuildWriteNetRequest(mac(1), net)).replies.empty());
    EXPECT_EQ(sim.units()[0].net, net);
    EXPECT_EQ(discover(0).ipText(), "10.1.2.3");

    // With DHCP the unit keeps the address it has.
    net.ipMode = 0x00;
    net.staticIp = ParseDottedQuad("10.9.9.9");
    sim.handleDatagram(BuildWriteNetRequest(mac(1), net));
    EXPECT_EQ(discover(0).ipText(), "10.1.2.3");

    // A write of the wrong size is not taken.
    Bytes shortNet(NetRecord::kSize - 1, 0);
    EXPECT_FALSE(sim.handleDatagram(BuildHostRequest(HostCommand::HC_WRITE_NET, mac(1), shortNet)).stateChanged);

    // Factory defaults restore the network settings only.
    ParamRecords written;
    written.led.refreshSeconds = 99;
    sim.handleDatagram(ParamRequest(mac(1), kLedWrite, written));
    EXPECT_TRUE(sim.handleDatagram(BuildNetDefaultsRequest(mac(1))).replies.empty());
    EXPECT_EQ(sim.units()[0].net, FactoryNetRecord(1));
    EXPECT_EQ(discover(0).ipText(), "192.168.0.10");
    EXPECT_EQ(sim.units()[0].params.led.refreshSeconds, 99);

    // After a MAC change the unit answers to its new MAC only.
    const MacAddress newMac = {0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F};
    EXPECT_TRUE(sim.handleDatagram(BuildWriteMacRequest(mac(1), newMac)).replies.empty());
    EXPECT_TRUE(sim.handleDatagram(BuildReadNetRequest(mac(1))).replies.empty());
    EXPECT_EQ(sim.handleDatagram(BuildReadNetRequest(newMac)).replies.size(), 1u);
    EXPECT_EQ(discover(0).macText(), "1A2B3C4D5E6F");
    EXPECT_EQ(discover(1).macText(), "023C7A000002");
}

TEST_F(UnitSimulatorTest, FactoryDefaultsCarryChineseTexts)
{
    const SimUnit u = MakeFactoryUnit(1);
    ParamRecords tool;
    // The reply is built straight from the unit's codec and read with the tool's parser, with no
    // simulator in between.
    const Bytes reply = BuildParamReply(kChannelReadBase, EncodeParamPayload(kChannelReadBase, u.params), 1000);
    ASSERT_EQ(ParseParamFrame(reply, static_cast<std::uint16_t>(reply.size()), tool).code(), kChannelReadBase);
    const ChannelRecord& c = tool.channels[0];
    // Only the leading bytes of each text field are compared; the GBK bytes of the factory channel
    // 0 texts.
    EXPECT_EQ(Bytes(c.name1.begin(), c.name1.begin() + 4), (Bytes{0xCE, 0xC2, 0xB6, 0xC8})); // 温度
    EXPECT_EQ(Bytes(c.unit1.begin(), c.unit1.begin() + 2), (Bytes{0xA1, 0xE6}));             // ℃
    // Without a prefix, the names count in Chinese numerals; with one, the prefix is followed by
    // the decimal unit number.
    EXPECT_EQ(FactoryName(2), "二号配电室监控主机");
    EXPECT_EQ(FactoryName(12), "十二号基站监控主机");
    EXPECT_EQ(FactoryName(7, "测试主机"), "测试主机7");
    // Factory parameters differ from unit to unit, which the impostor test depends on.
    EXPECT_NE(MakeFactoryUnit(1).params, MakeFactoryUnit(2).params);
}

} // namespace
} // namespace rv::sim
