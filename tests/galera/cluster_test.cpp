// The reader against a three-node Galera cluster (scripts/test-galera): a node killed in the
// middle of a drain, two readers on two nodes at once, a node cut off from the others. Every
// time, each file's tickets end up in the books once, and the three nodes hold the same rows.
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "reading/nothing_lost.hpp"
#include "reading/reader_lock.hpp"
#include "support/processes.hpp"

using namespace varnok;
using std::chrono::milliseconds;
using std::chrono::seconds;
using testsupport::BooksCheck;
using testsupport::ChildProcess;
using testsupport::ReaderTest;
using testsupport::TempDir;

namespace {

const std::string kBin = VARNOK_READER_BIN;

std::string envOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

// The nodes' client ports, as scripts/test-galera exports them.
std::vector<unsigned> nodePorts() {
    std::vector<unsigned> ports;
    std::istringstream in(envOrEmpty("VARNOK_GALERA_PORTS"));
    for (unsigned p = 0; in >> p;) ports.push_back(p);
    return ports;
}

// One of scripts/test-galera's verbs on the running cluster ("kill 1", "pause 3").
void cluster(const std::string& verb) {
    std::string out;
    ASSERT_EQ(testsupport::runCommand(envOrEmpty("VARNOK_GALERA_SCRIPT") + " " + verb, out), 0) << verb << "\n" << out;
}

// Every table the reader writes, compared node by node.
constexpr const char* kWritten[] = {"agentmove",   "airfileseqsn", "airfilestkt", "cashier",
                                    "foredetails", "foreigntrans", "foretax",     "genusn",
                                    "traceop",     "trlist",       "trsn",        "vendorstatment"};

class ClusterTest : public ReaderTest {
protected:
    static void SetUpTestSuite() {
        const auto ports = nodePorts();
        if (ports.size() != 3) {
            std::cerr << "the cluster suite needs the three nodes of scripts/test-galera (VARNOK_GALERA_PORTS)\n";
            return;  // every test's SetUp then fails
        }
        ::setenv("VARNOK_TEST_DB_HOST", "127.0.0.1", 1);
        ::setenv("VARNOK_TEST_DB_PORT", std::to_string(ports[0]).c_str(), 1);
        ::setenv("VARNOK_TEST_DB_USER", "root", 1);
        ::unsetenv("VARNOK_TEST_DB_SOCKET");
        ReaderTest::SetUpTestSuite();
        if (database != nullptr) database->loadFile(testsupport::sourceDir() / "sql" / "cluster-keys.sql");
    }

    void SetUp() override {
        ReaderTest::SetUp();
        database->sql(std::string("DELETE FROM ") + reading::kLeaseTable + ";");
    }

    // A connection to node `n` (1 to 3).
    db::ConnectionSettings on(int n) const {
        db::ConnectionSettings s = database->settings();
        s.server = "127.0.0.1";
        s.socket.clear();
        s.port = nodePorts().at(static_cast<std::size_t>(n - 1));
        return s;
    }
    static int count(db::Connection& c, const std::string& tableAndWhere) {
        return db::Query(c, "select count(*) as n from " + tableAndWhere).open()->integer("n");
    }
    // A profile whose server is node `n`, with the cluster's other nodes when `failOver`.
    void writeProfile(const TempDir& folder, int n, bool failOver, const std::string& readerSection) const {
        folder.write("VKS.txt", "X\n\n127.0.0.1\n" + database->name() + "\nroot\n");
        std::string servers;
        if (failOver) {
            for (const unsigned p : nodePorts())
                servers += (servers.empty() ? "" : ", ") + ("\"127.0.0.1:" + std::to_string(p) + "\"");
            servers = "servers = [" + servers + "]\n";
        }
        const auto conf =
            folder.write("reader.conf", "[database]\npassword = \"\"\nport = " + std::to_string(on(n).port) +
                                            "\nconnect_timeout = 3\n" + servers + "[reader]\n" + readerSection);
        std::filesystem::permissions(conf, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::replace);
    }
    // The reader as a process of its own, on its own "machine" (its single-instance folder).
    static std::string command(const TempDir& machine, const TempDir& profileDir, const std::string& verb) {
        return "env XDG_RUNTIME_DIR=" + machine.path().string() + " " + kBin + " " + verb + " --profile-dir " +
               profileDir.path().string();
    }
    template <class F>
    static bool waitFor(F condition, milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            try {
                if (condition()) return true;
            } catch (const std::exception&) {
                // A node on its way out or back in.
            }
            std::this_thread::sleep_for(milliseconds(200));
        }
        return false;
    }
    // Whatever node `n` is through, the books it holds: each file once, in order, no flag,
    // every serial and travel-request number drawn once.
    static void expectBooks(db::Connection& c, const std::vector<std::string>& tickets) {
        BooksCheck(c, tickets, 1).expectAllPostedOnce();
        const int files = static_cast<int>(tickets.size());
        EXPECT_EQ(count(c, "airfileseqsn"), files);
        EXPECT_EQ(count(c, "(select distinct airfileid from airfileseqsn) d"), files);
        EXPECT_EQ(count(c, "traceop where Operation = 'Reader Error'"), 0);
        EXPECT_EQ(count(c, "(select seqsn from foreigntrans group by seqsn having count(*) > 1) d"), 0);
        EXPECT_EQ(count(c, "(select trsn from trsn group by trsn having count(*) > 1) d"), 0);
        EXPECT_EQ(count(c, "(select distinct tr from foreigntrans) d"), files);
    }
    // The three nodes, all Synced, hold the same rows in every table the reader writes.
    void expectNodesAlike() {
        std::vector<std::unique_ptr<db::Connection>> nodes;
        for (int n = 1; n <= 3; ++n) nodes.push_back(std::make_unique<db::Connection>("node", on(n)));
        for (auto& node : nodes) {
            EXPECT_TRUE(waitFor(
                [&] {
                    return db::Query(*node,
                                     "select VARIABLE_VALUE as v from information_schema.GLOBAL_STATUS where "
                                     "VARIABLE_NAME = 'WSREP_LOCAL_STATE_COMMENT'")
                               .open()
                               ->text("v") == "Synced";
                },
                seconds(120)));
            // Whatever node 1 committed last has been applied here before it is compared.
            node->execute("SET SESSION wsrep_sync_wait = 1");
        }
        for (const char* table : kWritten) {
            std::string first;
            for (std::size_t n = 0; n < nodes.size(); ++n) {
                const auto sum = db::Query(*nodes[n], std::string("CHECKSUM TABLE ") + table).open()->text("Checksum");
                if (n == 0) first = sum;
                EXPECT_EQ(sum, first) << table << " differs on node " << n + 1;
            }
        }
    }

    TempDir runtime;
};

}  // namespace

// Node 1, the profile's server, is killed outright in the middle of a drain: the reader moves
// to another node, takes its lease there and goes on; the node, started again, catches up.
TEST_F(ClusterTest, ANodeKilledInTheMiddleOfADrainLosesAndDoublesNothing) {
    writeProfile(profile, 1, true, "settle_seconds = 0\nfiles_per_tick = 0\n");
    const auto tickets = testsupport::oneTicketSales(air, 300, 3200000000LL);
    db::Connection node2("node 2", on(2));
    ChildProcess drain(command(runtime, profile, "drain"));
    ASSERT_TRUE(waitFor([&] { return count(node2, "airfileseqsn") >= 60; }, seconds(120))) << drain.text();
    cluster("kill 1");
    const auto status = drain.wait(seconds(600));
    ASSERT_TRUE(status.has_value()) << drain.text();
    EXPECT_EQ(*status, 0) << drain.text();
    const std::string log = drain.text();
    EXPECT_NE(log.find("now goes through 127.0.0.1:"), std::string::npos) << log;
    expectBooks(node2, tickets);

    cluster("node 1");
    expectNodesAlike();
}

// Two readers started at once through two nodes: one reads, the other waits for the lease and
// takes it when the first stops. Every file is read by one of them, once.
TEST_F(ClusterTest, TwoReadersOnTwoNodesReadEachFileOnce) {
    const std::string section = "settle_seconds = 0\nfiles_per_tick = 0\nlease_seconds = 30\n";
    TempDir second, secondRuntime;
    writeProfile(profile, 1, true, section);
    writeProfile(second, 2, true, section);
    auto tickets = testsupport::oneTicketSales(air, 30, 3300000000LL);
    // Each keeps its status line where the service would, and says there which node it uses.
    ChildProcess a("env STATE_DIRECTORY=" + runtime.path().string() + " " + command(runtime, profile, "--headless"));
    ChildProcess b("env STATE_DIRECTORY=" + secondRuntime.path().string() + " " +
                   command(secondRuntime, second, "--headless"));
    db::Connection node3("node 3", on(3));
    ASSERT_TRUE(waitFor([&] { return count(node3, "airfileseqsn") == 30; }, seconds(180))) << a.text() << b.text();
    const bool aRead = a.text().find("posted") != std::string::npos;
    const bool bRead = b.text().find("posted") != std::string::npos;
    EXPECT_NE(aRead, bRead) << "both or neither read:\n" << a.text() << "\n" << b.text();
    EXPECT_NE((aRead ? b : a).text().find("another reader holds this database"), std::string::npos)
        << (aRead ? b : a).text();

    // The one that read stops cleanly; the other takes the lease and reads the next file.
    ChildProcess& reader = aRead ? a : b;
    ChildProcess& waiting = aRead ? b : a;
    std::ifstream in((aRead ? runtime : secondRuntime).path() / "status");
    const std::string status((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(status.find("; through 127.0.0.1:" + std::to_string(on(aRead ? 1 : 2).port)), std::string::npos)
        << status;
    reader.signal(SIGTERM);
    ASSERT_TRUE(reader.wait(seconds(20)));
    auto more = testsupport::oneTicketSales(air, 31, 3300000000LL);
    tickets.push_back(more.back());
    ASSERT_TRUE(waitFor([&] { return count(node3, "airfileseqsn") == 31; }, seconds(60))) << waiting.text();
    waiting.signal(SIGTERM);
    EXPECT_TRUE(waiting.wait(seconds(20)));
    expectBooks(node3, tickets);
    expectNodesAlike();
}

// A reader killed through node 1 leaves its lease behind: a reader through node 2 cannot see
// that the dead one's connection is gone, so it waits for the lease to expire, and reads then.
TEST_F(ClusterTest, AKilledReadersLeaseIsTakenOnAnotherNodeOnceItExpires) {
    writeProfile(profile, 1, false, "settle_seconds = 0\nlease_seconds = 6\n");
    TempDir second, secondRuntime;
    writeProfile(second, 2, false, "settle_seconds = 0\n");
    db::Connection node2("node 2", on(2));
    {
        ChildProcess holder(command(runtime, profile, "--headless"));
        ASSERT_TRUE(waitFor([&] { return count(node2, reading::kLeaseTable) == 1; }, seconds(30))) << holder.text();
        holder.signal(SIGKILL);
        ASSERT_TRUE(holder.wait(seconds(5)));
    }
    const auto killed = std::chrono::steady_clock::now();
    const auto tickets = testsupport::oneTicketSales(air, 1, 3500000000LL);
    std::string out;
    EXPECT_EQ(testsupport::runCommand(command(secondRuntime, second, "once"), out), 1) << out;
    EXPECT_NE(out.find("another reader holds this database"), std::string::npos) << out;
    ASSERT_LT(std::chrono::steady_clock::now() - killed, seconds(5)) << "too late to show anything";
    EXPECT_EQ(count(node2, "airfileseqsn"), 0);

    std::this_thread::sleep_until(killed + seconds(7));
    EXPECT_EQ(testsupport::runCommand(command(secondRuntime, second, "once"), out), 0) << out;
    expectBooks(node2, tickets);
}

// check looks at what a cluster needs of the books: a written table without a primary key is
// named with the file that gives it one, and that file may be run again.
TEST_F(ClusterTest, CheckNamesAWrittenTableWithoutAPrimaryKey) {
    writeProfile(profile, 3, false, "settle_seconds = 0\n");
    database->sql("ALTER TABLE trsn DROP COLUMN varnok_row_id;");
    std::string out;
    EXPECT_EQ(testsupport::runCommand(command(runtime, profile, "check"), out), 1) << out;
    EXPECT_NE(out.find("needs InnoDB and a primary key, and trsn has none: run sql/cluster-keys.sql"),
              std::string::npos)
        << out;
    database->loadFile(testsupport::sourceDir() / "sql" / "cluster-keys.sql");
    database->loadFile(testsupport::sourceDir() / "sql" / "cluster-keys.sql");
    EXPECT_EQ(testsupport::runCommand(command(runtime, profile, "check"), out), 0) << out;
    EXPECT_NE(out.find("every table the reader writes has a primary key"), std::string::npos) << out;
}

// Node 2, the only one a reader goes through, is cut off from the others (they are frozen): it
// takes no write, so the reader stops writing; when the cluster is whole again it reads on,
// and nothing it did before, during or after is lost or doubled.
TEST_F(ClusterTest, AReaderOnANodeCutOffFromTheOthersStopsWritingAndLosesNothing) {
    writeProfile(profile, 2, false, "settle_seconds = 0\nfiles_per_tick = 0\noutage_wait = 5\n");
    testsupport::oneTicketSales(air, 10, 3400000000LL);
    db::Connection node2("node 2", on(2));
    node2.open();
    node2.execute("SET SESSION wsrep_dirty_reads = ON");  // what node 2 holds, even cut off
    ChildProcess reader(command(runtime, profile, "--headless"));
    ASSERT_TRUE(waitFor([&] { return count(node2, "airfileseqsn") >= 10; }, seconds(120))) << reader.text();
    cluster("pause 1");
    cluster("pause 3");
    // The other fifty arrive while node 2 is being cut off (the first ten are written again as
    // they were).
    const auto tickets = testsupport::oneTicketSales(air, 60, 3400000000LL);
    // The others are lost within the group's timeouts (6 s); from then on node 2 takes nothing.
    std::this_thread::sleep_for(seconds(10));
    const int cutOff = count(node2, "airfileseqsn");
    std::this_thread::sleep_for(seconds(5));
    EXPECT_EQ(count(node2, "airfileseqsn"), cutOff) << "node 2 took writes while cut off";
    EXPECT_LT(cutOff, 60) << "the drain ended before the cut: nothing was shown";
    cluster("resume 1");
    cluster("resume 3");

    db::Connection node1("node 1", on(1));
    ASSERT_TRUE(waitFor([&] { return count(node1, "airfileseqsn") == 60; }, seconds(180))) << reader.text();
    reader.signal(SIGTERM);
    EXPECT_TRUE(reader.wait(seconds(20)));
    expectBooks(node1, tickets);
    expectNodesAlike();
}
