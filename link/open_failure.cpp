/*
 * Works out, after a port failed to open, which sentence to show the operator. On Unix it asks the
 * system itself, in order: does the path exist, is it a character device, may this process use it,
 * does a live process hold its lock file. QSerialPort's error settles only what those checks leave
 * open. Elsewhere that error alone picks the sentence.
 */
#include "link/open_failure.h"

#include <QLockFile>
#include <QSerialPortInfo>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace openframe::link {
namespace {

// Shows the path only when it adds something: "COM3 (/dev/ttyS2)", but plain "/dev/ttyS2" when
// that was the name given.
std::string named(const std::string& port_name, const std::string& device) {
    return port_name == device ? port_name : port_name + " (" + device + ")";
}

std::string ports_here() {
    std::string list;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        list += (list.empty() ? "" : ", ") + port.systemLocation().toStdString();
    }
    return list.empty() ? "No serial ports were found." : "Ports here: " + list + ".";
}

#ifdef Q_OS_UNIX

// Serial programs on Unix (Qt's among them) take a UUCP-style lock file,
// LCK..NAME, named after the device without its /dev/ and with any further
// slashes as underscores, in the first of these folders they may write to.
const char* const kLockFolders[] = {"/var/lock",         "/etc/locks", "/var/spool/locks",
                                    "/var/spool/uucp",   "/tmp",       "/var/tmp",
                                    "/var/lock/lockdev", "/run/lock"};

// "/dev/pts/4" becomes "LCK..pts_4"; a slash left in would point into another folder.
std::string lock_file_name(std::string device) {
    if (device.starts_with("/dev/")) {
        device.erase(0, 5);
    }
    for (char& c : device) {
        if (c == '/') {
            c = '_';
        }
    }
    return "LCK.." + device;
}

// Prefers the name the system gives the running process, where /proc exists, over the one recorded
// in the lock file.
std::string process_name(qint64 pid, const QString& recorded) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (std::getline(comm, name) && !name.empty()) {
        return name;
    }
    return recorded.isEmpty() ? "a process" : recorded.toStdString();
}

// "openframe-panel (pid 4242)" when a live process holds the device's lock file.
std::string lock_holder(const std::string& device) {
    const std::string file = lock_file_name(device);
    for (const char* folder : kLockFolders) {
        // Only used to read the file's contents: the lock is never taken here, so looking does not
        // disturb the holder.
        const QLockFile lock(QString::fromStdString(std::string(folder) + "/" + file));
        qint64 pid = 0;
        QString host;
        QString application;
        // A pid of 0 or below must not reach kill, which would take it as a process group instead
        // of one process.
        if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0) {
            continue;
        }
        // Signal 0 delivers nothing and only tests that the process exists. EPERM also means it
        // exists, under another account. Any other failure marks a stale lock file, and the search
        // goes on in the next folder.
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) {
            return process_name(pid, application) + " (pid " + std::to_string(pid) + ")";
        }
    }
    return {};
}

std::string group_name(gid_t gid) {
    const group* entry = getgrgid(gid);
    return entry != nullptr ? entry->gr_name : std::to_string(gid);
}

// Asks the group database, which shows a new membership at once, unlike login_in_group, which sees
// what this process was started with.
bool account_in_group(const passwd& account, gid_t gid) {
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // When the buffer is too small, getgrouplist returns -1 and puts the size it needs in count,
    // so the next pass fits; on success count is the number filled in.
    while (getgrouplist(account.pw_name, account.pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
    }
    groups.resize(static_cast<std::size_t>(count));
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

bool login_in_group(gid_t gid) {
    if (getegid() == gid) {
        return true;
    }
    // A first call with size 0 only returns the number of groups; a failure is taken as an empty
    // list.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
    const int got = getgroups(static_cast<int>(groups.size()), groups.data());
    groups.resize(static_cast<std::size_t>(std::max(got, 0)));
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// Tells apart three causes with different cures. The account check has to come first: a group
// missing from the database is missing from the login too, and logging in again would not help
// until usermod has run.
std::string permission_denied(const std::string& name, const struct stat& info) {
    const std::string group = group_name(info.st_gid);
    const passwd* account = getpwuid(geteuid());
    const std::string user = account != nullptr ? account->pw_name : std::to_string(geteuid());
    const std::string denied = "Permission denied on " + name + ": ";
    if (account != nullptr && !account_in_group(*account, info.st_gid)) {
        return denied + "it belongs to group " + group + ", and this account (" + user +
               ") is not in it. Run: sudo usermod -aG " + group + " " + user +
               ", then log out and in again.";
    }
    if (!login_in_group(info.st_gid)) {
        return denied + "this account (" + user + ") joined group " + group +
               " after this login began. Log out and in again.";
    }
    return denied + "group " + group + " may not read and write it.";
}

#endif

}  // namespace

std::string explain_open_failure(const std::string& port_name, const std::string& device,
                                 QSerialPort::SerialPortError error) {
    const std::string name = named(port_name, device);
#ifdef Q_OS_UNIX
    struct stat info {};
    if (stat(device.c_str(), &info) != 0) {
        return "No such port: " + name + ". " + ports_here();
    }
    if (!S_ISCHR(info.st_mode) || error == QSerialPort::UnsupportedOperationError) {
        return name + " is not a serial device.";
    }
    // errno is valid only because access has just failed; no other call may come between the two.
    if (access(device.c_str(), R_OK | W_OK) != 0 && errno == EACCES) {
        return permission_denied(name, info);
    }
    if (const std::string holder = lock_holder(device); !holder.empty()) {
        return name + " is busy: " + holder + " holds it.";
    }
    // Reached when no lock file names a holder, for instance when the other program takes no lock,
    // so the sentence cannot say which program it is.
    if (error == QSerialPort::PermissionError || error == QSerialPort::OpenError) {
        return name + " is busy: another program has it open.";
    }
#else
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return "No such port: " + name + ". " + ports_here();
        case QSerialPort::PermissionError:
            return name + " is busy or this account may not use it.";
        case QSerialPort::UnsupportedOperationError:
            return name + " is not a serial device.";
        default:
            break;
    }
#endif
    return name + " could not be opened.";
}

}  // namespace openframe::link
