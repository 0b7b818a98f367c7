// Packs files into a zip archive for the end-to-end tests, with libzip, as a
// ride service's export comes:
//   velomar_make_zip OUT.zip NAME=FILE...   (NAME the member's name, FILE its content)
#include <zip.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT.zip NAME=FILE...\n", argv[0]);
    return 2;
  }
  int error = 0;
  zip_t* zip = zip_open(argv[1], ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (zip == nullptr) return 1;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t equals = arg.find('=');
    if (equals == std::string::npos) return 2;
    zip_source_t* source = zip_source_file(zip, arg.substr(equals + 1).c_str(), 0, -1);
    if (source == nullptr || zip_file_add(zip, arg.substr(0, equals).c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      std::fprintf(stderr, "%s: %s\n", arg.c_str(), zip_strerror(zip));
      return 1;
    }
  }
  if (zip_close(zip) != 0) return 1;
  return 0;
}
