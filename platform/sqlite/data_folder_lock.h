// One game per data folder: two processes saving into one store would each read a coin
// balance, add to it and write it back over the other's.
#pragma once

#include <memory>
#include <string>

namespace plat {

class DataFolderLock {
public:
    // Creates the folder if needed and takes <dir>/ambrel.lock for as long as the object
    // lives (the system lets go of it when the process ends, however it ends). Returns
    // nullptr with one line in *error, and *heldElsewhere set when another process has it.
    static std::unique_ptr<DataFolderLock> Take(const std::string& dir, std::string* error, bool* heldElsewhere);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

private:
    explicit DataFolderLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace plat
