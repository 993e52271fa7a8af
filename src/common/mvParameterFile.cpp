#include "common/mvParameterFile.h"

#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "common/mvString.h"

bool mvParameterFile::open(const std::string& path) {
  in.close();
  in.clear();
  line_number = 0;
  mvPlatform::openIn(in, path);
  return in.is_open();
}

bool mvParameterFile::next() {
  while (mvIO::nextLine(in, text)) {
    ++line_number;
    if (text.empty() || text[0] == '#' || text[0] == '=') continue;
    mvString::splitWhiteSpace(text, parts);
    lower_key = mvString::toLower(parts[0]);
    return true;
  }
  return false;
}

void mvParameterFile::reportLine(const std::string& name) const {
  logError() << "    in line" << line_number << "of" << name << ":" << text;
}

void mvParameterFile::reportMisformatted(const std::string& name) const {
  logError() << "  line" << line_number << "is misformatted:" << text;
  logError() << "    expected 2 elements : 1 parameter name and 1 parameter value";
  // the line number alone does not say which of the study's files holds it
  reportLine(name);
}

bool mvParameterFile::readSwitch(const std::string& text, bool& flag) {
  bool ok = true;
  const std::int32_t v = mvString::tokenToInt(text, ok);
  if (!ok || (v != 0 && v != 1)) return false;
  flag = v == 1;
  return true;
}

bool mvParameterFile::isOneOf(const std::string& value, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (value == w) return true;
  return false;
}
