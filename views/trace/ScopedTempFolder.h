#pragma once
// A private temporary folder (mode 0700, a unique name under $TMPDIR or
// /tmp) that is removed with everything in it when the object goes. Two
// instances of the program never share one. Only the process that made it
// removes it: a forked child that ends leaves its parent's folder alone.
#include <sys/types.h>

#include <string>

class ScopedTempFolder {
public:
    explicit ScopedTempFolder(const std::string& prefix = "lumbrix");
    ~ScopedTempFolder();
    ScopedTempFolder(const ScopedTempFolder&) = delete;
    ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;

    // "" when the folder could not be made.
    const std::string& Path() const { return path_; }
    bool Valid() const { return !path_.empty(); }
    // A file of the folder.
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // False in a process forked after the folder was made.
    bool MadeByThisProcess() const;

private:
    std::string path_;
    pid_t maker_;
};
