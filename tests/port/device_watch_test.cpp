// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/comport.h"
#include "port/device_watch.h"
#include "port/open_trouble.h"
#include "tests/port/error_of.h"
#include "tests/support/loop_dispatcher.h"
#include "tests/support/pty.h"
#include "tests/support/unprivileged.h"
#include "tests/support/waiting.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace zoravek {
namespace {

    namespace fs = std::filesystem;
    using testing::ErrorOf;
    using testing::FakeController;

    // A device folder and a by-id folder of links, standing in for /dev and
    // /dev/serial/by-id; the kernel names are links to pseudo-terminals.
    class DeviceFolderTest : public ::testing::Test
    {
    protected:
        DeviceFolderTest()
        {
            std::string pattern = (fs::temp_directory_path() / "zoravek-dev-XXXXXX").string();
            root = ::mkdtemp(pattern.data());
            folders.dev = (root / "dev").string();
            folders.byId = (root / "dev" / "serial" / "by-id").string();
            fs::create_directories(folders.dev);
        }
        ~DeviceFolderTest() override { fs::remove_all(root); }

        void Plug(const std::string& kernelName, const FakeController& line)
        {
            fs::create_symlink(line.SlavePath(), folders.dev + "/" + kernelName);
        }
        void Name(const std::string& identity, const std::string& kernelName)
        {
            fs::create_directories(folders.byId);
            fs::create_symlink("../../" + kernelName, folders.byId + "/" + identity);
        }
        void Unplug(const std::string& kernelName, const std::string& identity)
        {
            fs::remove(folders.dev + "/" + kernelName);
            if (!identity.empty())
                fs::remove(folders.byId + "/" + identity);
        }

        // Waits, as the window does, for the watch to wake and find the device.
        std::optional<std::string> Woken(DeviceWatch& watch)
        {
            std::optional<std::string> found;
            testing::PollFor([&] {
                pollfd in { watch.Fd(), POLLIN, 0 };
                if (::poll(&in, 1, 50) > 0)
                    found = watch.Check();
                return found.has_value();
            });
            return found;
        }

        fs::path root;
        DeviceFolders folders;
    };

    TEST_F(DeviceFolderTest, TheSameNameComingBackIsFound)
    {
        DeviceWatch watch(folders);
        ASSERT_GE(watch.Fd(), 0);
        watch.Await("ttyUSB0", "");
        EXPECT_EQ(watch.Check(), std::nullopt);
        FakeController line;
        Plug("ttyUSB0", line);
        EXPECT_EQ(Woken(watch), "ttyUSB0");
    }

    TEST_F(DeviceFolderTest, AnAdapterIsFollowedToItsNewKernelName)
    {
        const std::string identity = "usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0";
        FakeController first;
        Plug("ttyUSB0", first);
        Name(identity, "ttyUSB0");
        Name("usb-Other_Adapter_99-if00-port0", "ttyUSB7");
        EXPECT_EQ(StableIdentity(folders, "ttyUSB0"), identity);
        EXPECT_EQ(StableIdentity(folders, "ttyUSB3"), "");
        EXPECT_EQ(StableIdentity(folders, first.SlavePath()), "") << "a path has no identity";

        Unplug("ttyUSB0", identity);
        DeviceWatch watch(folders);
        watch.Await("ttyUSB0", identity);
        FakeController second;
        Plug("ttyUSB1", second);
        Name(identity, "ttyUSB1");
        EXPECT_EQ(Woken(watch), "ttyUSB1");
    }

    TEST_F(DeviceFolderTest, TheFirstAdapterMakesTheByIdFolderAndIsStillFollowed)
    {
        DeviceWatch watch(folders);
        watch.Await("ttyUSB0", "usb-A-if00");
        FakeController line;
        Plug("ttyUSB2", line);
        fs::create_directories(fs::path(folders.byId).parent_path());
        EXPECT_EQ(watch.Check(), std::nullopt) << "another adapter is no answer";
        Name("usb-A-if00", "ttyUSB2");
        EXPECT_EQ(Woken(watch), "ttyUSB2");
    }

    TEST_F(DeviceFolderTest, AStoppedWatchFindsNothing)
    {
        DeviceWatch watch(folders);
        watch.Await("ttyUSB0", "");
        watch.Stop();
        FakeController line;
        Plug("ttyUSB0", line);
        EXPECT_FALSE(watch.Waiting());
        EXPECT_EQ(watch.Check(), std::nullopt);
    }

    TEST(OpenTrouble, ABusyPortNamesItsHolder)
    {
        FakeController line;
        LoopDispatcher loop;
        TComPort holder(loop);
        holder.SetPort(line.SlavePath());
        holder.Open();
        TComPort other(loop);
        other.SetPort(line.SlavePath());
        std::string name;
        std::getline(std::ifstream("/proc/self/comm"), name);
        EXPECT_EQ(ErrorOf([&] { other.Open(); }),
            "Unable to open com port (Error: 16)\nПорт занят программой " + name + " (PID "
                + std::to_string(::getpid()) + ").");
    }

    TEST(OpenTrouble, NoRightsNamesTheDevicesGroupAndThisUser)
    {
        // The device belongs to a group the unprivileged user is not in.
        const group* fixture = ::getgrnam("dialout");
        if (fixture == nullptr)
            fixture = ::getgrnam("tty");
        ASSERT_NE(fixture, nullptr);
        const std::string groupName = fixture->gr_name;
        FakeController line;
        ASSERT_EQ(::chown(line.SlavePath().c_str(), 0, fixture->gr_gid), 0);
        ASSERT_EQ(::chmod(line.SlavePath().c_str(), 0660), 0);
        const passwd* user = ::getpwuid(::geteuid() == 0 ? testing::kUnprivilegedId : ::geteuid());
        ASSERT_NE(user, nullptr);
        const std::string expected = "Unable to open com port (Error: 13)\nНет прав на "
            + line.SlavePath() + ": добавьте пользователя в группу " + groupName
            + " (sudo usermod -aG " + groupName + " " + user->pw_name
            + ") и войдите в систему заново.";

        const auto result = testing::AsUnprivilegedUser([&] {
            LoopDispatcher loop;
            TComPort port(loop);
            port.SetPort(line.SlavePath());
            return ErrorOf([&] { port.Open(); }) == expected ? 0 : 1;
        });
        if (!result)
            GTEST_SKIP() << "this machine does not let a child drop root";
        EXPECT_EQ(*result, 0) << "expected: " << expected;
        EXPECT_EQ(PermissionLine("/dev/ttyUSB0", "uucp", "ivan"),
            "Нет прав на /dev/ttyUSB0: добавьте пользователя в группу uucp (sudo usermod -aG uucp "
            "ivan) и войдите в систему заново.");
    }

} // namespace
} // namespace zoravek
