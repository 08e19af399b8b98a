// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/comport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zoravek {
namespace {

    namespace fs = std::filesystem;

    // A stand-in for /sys/class/tty in a temporary folder.
    class SysfsTree
    {
    public:
        SysfsTree()
        {
            std::string pattern = (fs::temp_directory_path() / "zoravek-tty-XXXXXX").string();
            root_ = ::mkdtemp(pattern.data());
        }
        ~SysfsTree() { fs::remove_all(root_); }

        // A terminal with a device behind it; `uartType` writes the serial core's type file.
        void Port(const std::string& name, const char* uartType = nullptr)
        {
            fs::create_directories(root_ / name / "device");
            if (uartType)
                std::ofstream(root_ / name / "type") << uartType << "\n";
        }
        void Terminal(const std::string& name) { fs::create_directories(root_ / name); }
        std::string Root() const { return root_.string(); }

    private:
        fs::path root_;
    };

    TEST(EnumComPorts, ListsPortsWithDevicesInCaseBlindTextOrder)
    {
        SysfsTree tree;
        tree.Port("ttyS2", "4");
        tree.Port("ttyS10", "4");
        tree.Port("ttyS1", "4");
        tree.Port("ttyS3", "0"); // legacy entry, no UART behind it
        tree.Port("ttyUSB0");
        tree.Port("ttymxc0");
        tree.Port("ttyACM0");
        tree.Terminal("tty0");
        tree.Terminal("ptmx");

        const auto ports = EnumComPorts(tree.Root());
        ASSERT_TRUE(ports.has_value());
        EXPECT_EQ(*ports,
            (std::vector<std::string> {
                "ttyACM0", "ttymxc0", "ttyS1", "ttyS10", "ttyS2", "ttyUSB0" }));
    }

    TEST(EnumComPorts, EmptyAndMissingTables)
    {
        SysfsTree tree;
        tree.Terminal("tty1");
        EXPECT_EQ(EnumComPorts(tree.Root()), std::vector<std::string> {});
        EXPECT_EQ(EnumComPorts(tree.Root() + "/absent"), std::nullopt);
    }

    // As the system lays it out: the table's entries link into the devices, the virtual ones
    // (consoles, ptmx) among them.
    TEST(EnumComPorts, LinksIntoTheDevicesAsTheSystemHasThem)
    {
        SysfsTree tree;
        const fs::path root = tree.Root();
        const fs::path devices = root / "devices", table = root / "class" / "tty";
        fs::create_directories(table);
        const auto entry = [&](const std::string& name, const fs::path& folder, bool device) {
            fs::create_directories(devices / folder / name);
            if (device)
                fs::create_directories(devices / folder / name / "device");
            fs::create_directory_symlink(fs::path("../../devices") / folder / name, table / name);
        };
        entry("ttyUSB0", "pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/ttyUSB0/tty", true);
        entry("ttyACM0", "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/tty", true);
        entry("tty0", "virtual/tty", false);
        entry("console", "virtual/tty", false);
        entry("ptmx", "virtual/tty", false);
        EXPECT_EQ(
            EnumComPorts(table.string()), (std::vector<std::string> { "ttyACM0", "ttyUSB0" }));
    }

    TEST(PortDescription, AdaptersAreToldApartBySysfsAndTheirByIdName)
    {
        SysfsTree tree;
        const fs::path root = tree.Root();
        const fs::path usb = root / "devices" / "usb1" / "1-1";
        fs::create_directories(usb / "1-1:1.0" / "ttyUSB0");
        std::ofstream(usb / "manufacturer") << "FTDI\n";
        std::ofstream(usb / "product") << "FT232R USB UART\n";
        std::ofstream(usb / "serial") << "A10K1234\n";
        fs::create_directories(root / "ttyUSB0");
        fs::create_directory_symlink(usb / "1-1:1.0" / "ttyUSB0", root / "ttyUSB0" / "device");
        const fs::path byId = root / "by-id";
        fs::create_directories(byId);
        fs::create_symlink("../../ttyUSB0", byId / "usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0");
        tree.Port("ttyS0", "4");

        EXPECT_EQ(PortDescription("ttyUSB0", tree.Root(), byId.string()),
            "Производитель: FTDI\nИзделие: FT232R USB UART\nСерийный номер: A10K1234\n"
            "by-id: usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0");
        EXPECT_EQ(PortDescription("ttyS0", tree.Root(), byId.string()), "") << "a built-in port";
        EXPECT_EQ(PortDescription("ttyUSB5", tree.Root(), byId.string()), "") << "no such port";
    }

} // namespace
} // namespace zoravek
