#include "common/mvTempFileSet.h"

#include "common/mvPlatform.h"

std::ofstream& mvTempFileSet::open(const std::string& path) {
  for (File& f : files)
    if (!f.replaced && f.path == path) {
      // Its temporary is removed and created anew by openTemp below.
      f.replaced = true;
      if (f.out->is_open()) f.out->close();
    }
  files.push_back(File{path, std::make_unique<std::ofstream>(), false});
  mvPlatform::openTemp(*files.back().out, path);
  return *files.back().out;
}

bool mvTempFileSet::close(std::size_t k) {
  File& f = files[k];
  if (f.replaced || !f.out->is_open()) return true;
  if (mvPlatform::closeTemp(*f.out, f.path)) return true;
  abandon();
  return false;
}

std::size_t mvTempFileSet::commit() {
  for (std::size_t k = 0; k < files.size(); ++k)
    if (!close(k)) return k;
  for (std::size_t k = 0; k < files.size(); ++k)
    if (!files[k].replaced && !mvPlatform::replaceable(files[k].path)) {
      abandon();
      return k;
    }
  for (std::size_t k = 0; k < files.size(); ++k)
    if (!files[k].replaced && !mvPlatform::moveTemp(files[k].path)) {
      abandon();
      return k;
    }
  files.clear();
  return none;
}

void mvTempFileSet::abandon() {
  for (File& f : files)
    if (!f.replaced) mvPlatform::discardTemp(*f.out, f.path);
  files.clear();
}
