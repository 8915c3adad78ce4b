// make-logo: draws the board's sign and writes pcx/logo.pcx, the same bytes on every run.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "tools/logo/logo.h"
#include "tools/logo/pcx_writer.h"

// CLI11_PARSE returns from main on its own for help or a parse error, so nothing is drawn or
// written then.
int main(int argc, char** argv) {
  CLI::App app{"Draws the ZORVEX sign and writes it as a 320 x 200, 256-colour PCX file."};
  std::string out;
  std::uint32_t seed = logo::kDefaultSeed;
  app.add_option("--out,-o", out, "the PCX file to write (pcx/logo.pcx)")->required();
  app.add_option("--seed", seed, "seed of the mottling in the blue fill")->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  try {
    // The picture is drawn and encoded before the file is opened, so a picture that EncodePcx
    // refuses leaves any existing file untouched.
    const std::vector<std::uint8_t> bytes = logo::EncodePcx(logo::DrawLogo(seed));
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Closing before the check lets a failed open, write or final flush all show as a failed
    // stream.
    file.close();
    if (!file) {
      std::fprintf(stderr, "make-logo: cannot write %s\n", out.c_str());
      return 1;
    }
    std::printf("%s: %zu bytes\n", out.c_str(), bytes.size());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-logo: %s\n", e.what());
    return 1;
  }
  return 0;
}
