/*
 * Both functions refuse: each sets the error text and returns false, using neither the path nor
 * the image.
 */
#include "EdidImport.h"

namespace edidcli {

bool LoadEddFile(const std::string&, EdidImage&, std::string& error) {
  error = ".edd files are not readable in this build yet";
  return false;
}

bool SaveEddFile(const std::string&, const EdidImage&, std::string& error) {
  error = ".edd files are not writable in this build yet";
  return false;
}

}  // namespace edidcli
