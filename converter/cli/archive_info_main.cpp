// ankrum3-archive-info: prints what a backup archive holds, read back through
// the library (see archive_listing.h). Exit status 0, or 1 when the archive
// cannot be read, 2 for a wrong command line.
#include <stdlib.h>

#include <iostream>

#include "archive_listing.h"
#include "library_binding.h"
#include "library_status.h"
#include "tracks_folder.h"
#include "vmlib/files.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: ankrum3-archive-info ARCHIVE\n";
    return 2;
  }
  try {
    conv::LibraryBinding binding;
    conv::OwnedStr temp;
    _GetTempDir(temp);
    std::string scratch = std::string(temp.view()) + "ankrum3-archive-info-XXXXXX";
    if (mkdtemp(scratch.data()) == nullptr)
      throw std::runtime_error("cannot make a folder in " + std::string(temp.view()));
    std::string listing;
    try {
      listing = conv::cli::DescribeArchive(argv[1], scratch);
    } catch (...) {
      conv::DeleteFolderTree(scratch);
      throw;
    }
    conv::DeleteFolderTree(scratch);
    std::cout << listing;
    return 0;
  } catch (const std::exception& e) {
    std::cerr << argv[1] << ": " << e.what() << '\n';
    return 1;
  }
}
