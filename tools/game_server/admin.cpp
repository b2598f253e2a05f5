// The program's `admin` commands on a GameServer: each names what it did, or why it refused,
// in a line of its own.

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "tools/game_server/game_server.h"

namespace game_server {

namespace {

/// A whole number in decimal that fits 64 bits; false for anything else (strtoll alone
/// would take 99999999999999999999 as the largest integer).
bool whole(const std::string& s, long long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    // strtoll reports overflow only through errno and leaves it alone on success, so a value left
    // from an earlier call would refuse a good number.
    errno = 0;
    out = std::strtoll(s.c_str(), &end, 10);
    // Trailing characters, as in 12x, leave end short of the terminator.
    return errno == 0 && end && *end == '\0';
}

const std::string USAGE =
    "usage: game-server admin --db FILE grant|grant-mail OPENID diamond|gold AMOUNT [--create]\n"
    "       game-server admin --db FILE grant-item OPENID TYPE [LEVEL] [QTY] [--create]\n"
    "       game-server admin --db FILE reset-key OPENID\n"
    "       game-server admin --db FILE add-code CODE (diamond|gold AMOUNT | item TYPE) [MAX_USES]\n"
    "       game-server admin --db FILE add-gift-code CODE PRIZES_JSON\n"
    "       game-server admin --db FILE announce ID TEXT [COLOR]\n";

/// What the admin hands the player of an account left without a key.
std::string claim_line(const std::string& openid, const std::string& code) {
    return "game-server: the player of " + openid + " claims the account by typing the claim code " + code +
           " into the game's redeem field (it serves once)\n";
}

}  // namespace

// Returns 0 when done, 1 when refused and 2 for a usage error, with the text appended to out or
// err. args[0] is the command itself, so `admin`, `--db FILE` and `--create` must be taken off
// beforehand; create stands for the last.
int run_admin(GameServer& server, const std::vector<std::string>& args, bool create, std::string& out,
              std::string& err) {
    auto refuse = [&](const std::string& why) {
        err += "game-server: " + why + "\n";
        return 1;
    };
    auto usage = [&] {
        err += USAGE;
        return 2;
    };
    if (args.empty()) return usage();
    const std::string& what = args[0];
    const bool grant = what == "grant" || what == "grant-mail" || what == "grant-item";
    if (create && !grant) return usage();

    if (grant) {
        AdminResult done;
        if (what == "grant-item") {
            long long level = 1, qty = 1;
            // The command counts too: OPENID and TYPE make 3, LEVEL 4, QTY 5. A QTY therefore
            // needs a LEVEL before it.
            if (args.size() < 3 || args.size() > 5) return usage();
            // Only the form is checked here; a zero or negative number goes on to grant_item,
            // which refuses it.
            if ((args.size() > 3 && !whole(args[3], level)) || (args.size() > 4 && !whole(args[4], qty)))
                return refuse("the level and the count must be whole numbers from 1 to " + std::to_string(INT64_MAX));
            done = server.grant_item(args[1], args[2], level, qty, create);
        } else {
            long long amount = 0;
            if (args.size() != 4) return usage();
            if (!whole(args[3], amount) || amount < 1)
                return refuse("the amount must be a whole number from 1 to " + std::to_string(INT64_MAX) + ", not " +
                              args[3]);
            done = what == "grant" ? server.grant(args[1], args[2], amount, create)
                                   : server.grant_mail(args[1], args[2], amount, create);
        }
        if (!done) return refuse(done.error);
        out += "game-server: granted to " + args[1] + "\n";
        // The code is set only when this grant made the account; an account that was there keeps
        // its key and gets none.
        if (!done.claim_code.empty()) out += claim_line(args[1], done.claim_code);
        return 0;
    }
    if (what == "reset-key") {
        if (args.size() != 2) return usage();
        const AdminResult done = server.reset_key(args[1]);
        if (!done) return refuse(done.error);
        out += "game-server: the key of " + args[1] + " is forgotten and its sessions ended\n" +
               claim_line(args[1], done.claim_code);
        return 0;
    }
    bool done = false;
    if (what == "add-code" && args.size() >= 4 && args.size() <= 5) {
        long long uses = 1, amount = 0;
        if (args.size() > 4 && !whole(args[4], uses)) return usage();
        // args[3] is the item type or the amount, depending on args[2]. The last 0 is the expiry,
        // which redeeming reads as none.
        if (args[2] == "item") done = server.add_code(args[1], "", 0, args[3], uses, 0);
        else if (whole(args[3], amount)) done = server.add_code(args[1], args[2], amount, "", uses, 0);
        else return refuse("the amount must be a whole number from 1 to " + std::to_string(INT64_MAX));
    } else if (what == "add-gift-code" && args.size() == 3) {
        done = server.add_gift_code(args[1], args[2]);
    } else if (what == "announce" && args.size() >= 3) {
        // An ID already in use replaces that announcement.
        done = server.announce(args[1], args[2], args.size() > 3 ? args[3] : "gold");
    } else {
        return usage();
    }
    // These three calls answer with a bool alone, so no reason can be given.
    if (!done) return refuse("refused");
    out += "game-server: done\n";
    return 0;
}

}  // namespace game_server
