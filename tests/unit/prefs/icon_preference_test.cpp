/*
 * Checks the icon preference. icon_config_path_for builds a per-application icon.json path from a
 * PathResolver's XDG config home or home directory. load_icon_from reads a small JSON object and
 * gives "default" for anything else. save_icon_to writes the object back in full. Helpers set an
 * environment variable for one scope, create and remove a temporary directory, and run steps in a
 * forked child so that resource limits, permission changes and mounts stay out of the test
 * process. The save tests check exact bytes, created parent directories, the file mode under the
 * umask, error texts, and that a failed save leaves the old file and no extra file.
 */
#include "prefs/icon_preference.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>

namespace fs = std::filesystem;
using norvek::prefs::icon_config_path_for;
using norvek::prefs::load_icon_from;
using norvek::prefs::save_icon_to;
using norvek::shell::PathResolver;

namespace {

// Sets or unsets one environment variable for a scope and restores the earlier state on
// destruction. m_name holds the pointer it was given, so the name must outlive the object, as
// string literals do.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name)
    {
        // The old value is copied into a std::string because a later setenv may invalidate the
        // pointer getenv returned.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "norvek-prefs-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in the buffer itself, which is why pattern.data()
        // is passed and not a copy.
        m_path = mkdtemp(pattern.data());
    }
    ~TempDir()
    {
        std::error_code ignored;
        // Owner permissions are restored before removal, because the read-only test strips write
        // bits from a subdirectory and remove_all would otherwise fail. The error_code overloads
        // keep the destructor from throwing.
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_path, ignored);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

std::string read_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    // Parent directories are created first. The temporary ofstream truncates the file, writes the
    // bytes and closes at the end of the statement.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs the body in a child process (so that limits and mounts stay there) and
// returns its exit status.
int in_child(const std::function<int()>& body)
{
    pid_t pid = fork();
    // _exit passes the body's result straight out as the exit status. It skips atexit handlers and
    // stream flushing inherited from the test process.
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal reports 200, which no body returns, so the caller's EXPECT shows
    // a crash as a distinct value.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

// Only file names are collected, in directory order. The callers expect exactly one entry, so
// order does not matter there.
std::vector<fs::path> directory_entries(const fs::path& directory)
{
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(directory))
        entries.push_back(entry.path().filename());
    return entries;
}

} // namespace

TEST(IconConfigPath, FollowsTheXdgRule)
{
    struct Case {
        std::optional<std::string> xdg_config_home;
        std::optional<std::string> home;
        std::string expected;
    };
    // A relative or empty XDG_CONFIG_HOME is treated like an unset one, and the path falls back to
    // HOME/.config.
    const Case cases[] = {
        {"/xdg/config", "/home/ann", "/xdg/config/com.norvek.app/icon.json"},
        {"relative/config", "/home/ann", "/home/ann/.config/com.norvek.app/icon.json"},
        {"", "/home/ann", "/home/ann/.config/com.norvek.app/icon.json"},
        {std::nullopt, "/home/ann", "/home/ann/.config/com.norvek.app/icon.json"},
    };
    for (const auto& c : cases) {
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg_config_home);
        ScopedEnv home("HOME", c.home);
        // XDG_CONFIG_HOME and HOME are scoped per row and restored at the end of each loop pass.
        auto path = icon_config_path_for(PathResolver("com.norvek.app"));
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(path->string(), c.expected) << c.xdg_config_home.value_or("(unset)");
    }
}

TEST(IconConfigPath, EmptyHomeFallsBackToTheUserDatabase)
{
    ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv home("HOME", "");
    auto path = icon_config_path_for(PathResolver("com.norvek.app"));
    // The expected directory comes from PathResolver::home_dir with HOME unset, so the test
    // compares against whatever the user database gives on this machine. The inner ScopedEnv puts
    // the empty HOME back before the lambda returns.
    auto database_home = [] {
        ScopedEnv unset("HOME", std::nullopt);
        return PathResolver::home_dir();
    }();
    ASSERT_TRUE(database_home.has_value());
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, *database_home / ".config" / "com.norvek.app" / "icon.json");
}

TEST(LoadSavedIcon, ReadsOnlyAWellFormedTerminalStyle)
{
    struct Case {
        const char* content;
        const char* expected;
    };
    // Only the exact string "terminal" yields "terminal"; every other string, including "default",
    // yields "default". Whitespace around the object is allowed. Trailing text, a second top-level
    // value, a non-object top level, a non-string value, bytes that are not valid UTF-8 and
    // truncated text all give "default". With duplicate keys the last one wins.
    const Case cases[] = {
        {R"({"icon":"terminal"})", "terminal"},
        {R"({"icon":"default"})", "default"},
        {R"({"icon":"Terminal"})", "default"},
        {R"({"icon":" terminal"})", "default"},
        {R"({"icon":""})", "default"},
        {R"({"theme":"dark","icon":"terminal"})", "terminal"},
        {" \n\t{\"icon\":\"terminal\"}\n  \n", "terminal"},
        {R"({"icon":"terminal"}x)", "default"},
        {R"({"icon":"terminal"}{})", "default"},
        {R"(["terminal"])", "default"},
        {R"("terminal")", "default"},
        {R"({"icon":null})", "default"},
        {R"({"icon":1})", "default"},
        {R"({"icon":["terminal"]})", "default"},
        {R"({"icon":true})", "default"},
        {R"({"icon":"default","icon":"terminal"})", "terminal"},
        {R"({"icon":"terminal","icon":"default"})", "default"},
        {"{\"icon\":\"terminal\",\"x\":\"\xff\"}", "default"},
        {"", "default"},
        {"{\"icon\":\"term", "default"},
    };
    TempDir dir;
    const fs::path file = dir.path() / "icon.json";
    for (const auto& c : cases) {
        // The same file is rewritten for each row, so each row sees only its own content.
        write_bytes(file, c.content);
        EXPECT_EQ(load_icon_from(file), c.expected) << c.content;
    }
}

TEST(LoadSavedIcon, MissingFileOrDirectoryGivesDefault)
{
    TempDir dir;
    EXPECT_EQ(load_icon_from(dir.path() / "icon.json"), "default");
    // nullopt stands for a path that could not be determined, and it reads as "default" rather
    // than failing.
    EXPECT_EQ(load_icon_from(std::nullopt), "default");
    // A directory where the file should be is unreadable as a file.
    fs::create_directories(dir.path() / "icon.json");
    EXPECT_EQ(load_icon_from(dir.path() / "icon.json"), "default");
}

TEST(SaveIcon, WritesExactBytesAndCreatesTheDirectoryChain)
{
    TempDir dir;
    const fs::path file = dir.path() / "a" / "b" / "com.norvek.app" / "icon.json";
    // The three missing directories above the file must be created by save_icon_to itself.
    ASSERT_TRUE(save_icon_to(file, "terminal").has_value());
    EXPECT_EQ(read_bytes(file), R"({"icon":"terminal"})");
    EXPECT_EQ(load_icon_from(file), "terminal");

    // Replacing a longer file leaves no remnant of it.
    write_bytes(file, std::string(4096, 'x'));
    ASSERT_TRUE(save_icon_to(file, "default").has_value());
    EXPECT_EQ(read_bytes(file), R"({"icon":"default"})");

    // The text is stored as given, with JSON escaping.
    ASSERT_TRUE(save_icon_to(file, "a\"b\\c").has_value());
    EXPECT_EQ(read_bytes(file), R"({"icon":"a\"b\\c"})");

    // No temporary file is left beside it.
    EXPECT_EQ(directory_entries(file.parent_path()), std::vector<fs::path>{"icon.json"});
}

TEST(SaveIcon, NewFileGetsMode666ReducedByTheUmask)
{
    TempDir dir;
    const fs::path file = dir.path() / "icon.json";
    // The umask is reset before any assertion, so a failure cannot leave 022 in place for later
    // tests. 0666 with 022 masked out is 0644.
    mode_t old_mask = umask(022);
    auto saved = save_icon_to(file, "terminal");
    umask(old_mask);
    ASSERT_TRUE(saved.has_value());
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(SaveIcon, WithoutConfigDirFailsWithTheFixedText)
{
    auto saved = save_icon_to(std::nullopt, "terminal");
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error(), "no app config dir");
}

TEST(SaveIcon, ReadOnlyDirectoryFailsWithTheSystemTextAndKeepsThePreference)
{
    TempDir dir;
    const fs::path file = dir.path() / "config" / "icon.json";
    write_bytes(file, R"({"icon":"terminal"})");
    // Root ignores permission bits, so it gets a read-only mount of its own in
    // a private mount namespace; anyone else gets a directory without write bits.
    int status = in_child([&]() -> int {
        // Return codes 10 and 11 mark setup failures, kept apart from 1 to 3, which report on
        // save_icon_to.
        if (geteuid() == 0) {
            // Making every mount private keeps the bind mount below from spreading outside this
            // child's new namespace.
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return 10;
            const std::string directory = file.parent_path().string();
            // A bind mount cannot be created read-only in one step. So it is bound first and then
            // remounted with MS_RDONLY.
            if (mount(directory.c_str(), directory.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                mount(nullptr, directory.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                return 11;
        } else {
            fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
        }
        auto saved = save_icon_to(file, "default");
        if (saved.has_value())
            return 1;
        // The error text has the form "<system message> (os error N)". 13 and 30 are EACCES and
        // EROFS, and which one appears depends on the branch taken.
        const bool known_text = saved.error() == "Permission denied (os error 13)" ||
                                saved.error() == "Read-only file system (os error 30)";
        if (!known_text)
            return 2;
        // Inside the child, loading must still give the old value after the refused write.
        return load_icon_from(file) == "terminal" ? 0 : 3;
    });
    EXPECT_EQ(status, 0);
    // The parent reads the file again after the child has exited and its mount namespace is gone.
    // This confirms that the stored bytes are unchanged.
    EXPECT_EQ(read_bytes(file), R"({"icon":"terminal"})");
}

TEST(SaveIcon, FailedWriteLeavesTheOldFileWholeAndNoTemporaryFile)
{
    TempDir dir;
    const fs::path file = dir.path() / "icon.json";
    write_bytes(file, R"({"icon":"terminal"})");
    // A file-size limit of zero makes every write fail after the file exists.
    int status = in_child([&]() -> int {
        // With SIGXFSZ ignored, a write over the limit fails with EFBIG (27) instead of killing
        // the child. Killing it would show up as status 200.
        std::signal(SIGXFSZ, SIG_IGN);
        // Both the soft and hard limits are zero, so a file can still be created but no byte can
        // be written to it.
        rlimit limit{0, 0};
        setrlimit(RLIMIT_FSIZE, &limit);
        auto saved = save_icon_to(file, "default");
        if (saved.has_value())
            return 1;
        return saved.error() == "File too large (os error 27)" ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_bytes(file), R"({"icon":"terminal"})");
    // After the failed save, the directory must again hold only the original file.
    EXPECT_EQ(directory_entries(dir.path()), std::vector<fs::path>{"icon.json"});
}
