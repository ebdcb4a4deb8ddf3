// The drive list of a POSIX system from fixture mount tables.

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include "engine/fs/linux/MountKinds.h"
#include "engine/fs/linux/MountTable.h"

namespace pagescour::fs {
namespace {

using Kind = DriveKind;

// What one mount table gives: mount point and kind, in order.
std::vector<std::pair<std::string, Kind>> Listed(std::string_view table) {
  // Only the stick on sdb is removable.
  const RemovableTest stickOnly = [](std::uint64_t device, std::string_view) {
    // The device reaches this test as makedev packs it, so the table's "8:17" must be parsed as
    // major 8 and minor 17 to match. The second argument is not looked at: the number alone
    // decides.
    return device == makedev(8, 17);
  };
  std::vector<std::pair<std::string, Kind>> listed;
  for (const Drive& drive : DrivesFromMountInfo(table, stickOnly)) {
    listed.emplace_back(drive.root, drive.kind);
  }
  return listed;
}

// The file system type picks the kind: ramfs counts as a RAM disk like tmpfs, and autofs has no
// root like proc. For the disk types the removable test decides, so vfat on 8:17 is Removable
// while ext4 on 8:2 stays Fixed.
TEST(MountTable, ClassifiesAServersMountsInMountPointOrder) {
  // Some lines carry an optional "shared:" field before the lone dash and others none, so the type
  // must be found from the dash and not by a fixed column. "\\040" reaches the parser as a
  // backslash and three octal digits, the kernel's escape for a space; with a single backslash the
  // string would hold a real space, which splits the field.
  const char* table =
      "30 1 8:2 / /home rw,relatime shared:2 - ext4 /dev/sda2 rw\n"
      "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
      "1 0 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
      "23 1 0:22 / /sys rw,nosuid - sysfs sysfs rw\n"
      "24 23 0:23 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
      "25 1 0:24 / /tmp rw - tmpfs tmpfs rw,size=1024k\n"
      "26 1 0:25 / /dev/shm rw - ramfs ramfs rw\n"
      "27 1 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n"
      "28 1 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
      "29 1 11:1 / /media/dvd ro - udf /dev/sr1 ro\n"
      "31 1 0:40 / /mnt/nfs rw - nfs4 server:/export rw,vers=4.2\n"
      "32 1 0:41 / /mnt/share rw - cifs //host/share rw\n"
      "33 1 0:42 / /mnt/remote rw - fuse.sshfs user@host: rw\n"
      "34 1 0:43 / /proc/sys/fs/binfmt_misc rw - autofs systemd-1 rw\n"
      "35 1 8:3 / /mnt/my\\040disk rw - xfs /dev/sda3 rw\n";
  // Comparing whole vectors checks order and completeness at once. /home is first in the table but
  // third here, after "/" and "/dev/shm".
  EXPECT_EQ(Listed(table), (std::vector<std::pair<std::string, Kind>>{
                               {"/", Kind::Fixed},
                               {"/dev/shm", Kind::RamDisk},
                               {"/home", Kind::Fixed},
                               {"/media/cdrom", Kind::CdRom},
                               {"/media/dvd", Kind::CdRom},
                               {"/media/stick", Kind::Removable},
                               {"/mnt/my disk", Kind::Fixed},
                               {"/mnt/nfs", Kind::Remote},
                               {"/mnt/remote", Kind::Remote},
                               {"/mnt/share", Kind::Remote},
                               {"/proc", Kind::NoRoot},
                               {"/proc/sys/fs/binfmt_misc", Kind::NoRoot},
                               {"/sys", Kind::NoRoot},
                               {"/sys/fs/cgroup", Kind::NoRoot},
                               {"/tmp", Kind::RamDisk},
                           }));
}

// The overlay's device has major 0, as proc and tmpfs have, so a zero major alone must not rule a
// mount out as a fixed drive. /data shows only a folder of 254:1, yet it is listed, because no
// other line shows more of that device.
TEST(MountTable, AContainersOverlayRootIsAFixedDrive) {
  const char* table =
      "500 400 0:50 / / rw,relatime - overlay overlay rw,lowerdir=/l,upperdir=/u,workdir=/w\n"
      "501 500 0:51 / /proc rw - proc proc rw\n"
      "502 500 254:1 /var/lib/docker/volumes/data/_data /data rw - ext4 /dev/vda1 rw\n";
  EXPECT_EQ(Listed(table),
            (std::vector<std::pair<std::string, Kind>>{
                {"/", Kind::Fixed}, {"/data", Kind::Fixed}, {"/proc", Kind::NoRoot}}));
}

// Mounts are compared by device number and by the folder shown, the third and fourth fields.
// "First" for 8:6 means first in mount point order: /var/a wins though /var/b stands earlier in
// the table. "/one" is a string prefix of "/onetwo" but not a folder above it, so the comparison
// has to end at a slash.
TEST(MountTable, AFileSystemMountedAtSeveralPlacesIsListedOnce) {
  const char* table =
      // /srv/www shows a folder of the file system that /mnt/data shows whole.
      "40 1 8:5 /www /srv/www rw - ext4 /dev/sda5 rw\n"
      "41 1 8:5 / /mnt/data rw - ext4 /dev/sda5 rw\n"
      // The same folder at two places: the first mount point is kept.
      "42 1 8:6 /site /var/b rw - ext4 /dev/sda6 rw\n"
      "43 1 8:6 /site /var/a rw - ext4 /dev/sda6 rw\n"
      // Different folders of one file system, neither inside the other: both.
      "44 1 8:7 /one /opt/one rw - ext4 /dev/sda7 rw\n"
      "45 1 8:7 /onetwo /opt/onetwo rw - ext4 /dev/sda7 rw\n"
      // A mount point mounted over: only the later mount is reachable there.
      "46 1 0:60 / /run rw - tmpfs tmpfs rw\n"
      "47 1 8:8 / /run rw - ext4 /dev/sda8 rw\n";
  // Eight lines leave five drives: /srv/www, /var/b and the tmpfs on /run drop out. Fixed for /run
  // shows that the ext4 mount won, since the tmpfs would give RamDisk.
  EXPECT_EQ(Listed(table), (std::vector<std::pair<std::string, Kind>>{
                               {"/mnt/data", Kind::Fixed},
                               {"/opt/one", Kind::Fixed},
                               {"/opt/onetwo", Kind::Fixed},
                               {"/run", Kind::Fixed},
                               {"/var/a", Kind::Fixed},
                           }));
}

// A bad line costs only itself: the good line after "garbage" is still listed. An empty table
// gives an empty list.
TEST(MountTable, LinesThatDoNotParseAreSkipped) {
  EXPECT_TRUE(Listed("").empty());
  EXPECT_EQ(
      Listed("1 0 8:1 / / rw - ext4 /dev/sda1 rw\ngarbage\n"
             "2 1 8:2 / /home rw - ext4 /dev/sda2 rw\n"),
      (std::vector<std::pair<std::string, Kind>>{{"/", Kind::Fixed}, {"/home", Kind::Fixed}}));
}

// This reads the running system's own table, so it checks only what holds on any machine and names
// no kind or device.
TEST(MountTable, ThisSystemsTableHasARoot) {
  const std::vector<Drive> drives = MountedDrives();
  ASSERT_FALSE(drives.empty());
  EXPECT_TRUE(std::is_sorted(drives.begin(), drives.end(),
                             [](const Drive& a, const Drive& b) { return a.root < b.root; }));
  EXPECT_TRUE(std::any_of(drives.begin(), drives.end(),
                          [](const Drive& drive) { return drive.root == "/"; }));
}

}  // namespace
}  // namespace pagescour::fs
