// SPDX-License-Identifier: MIT
// TORVEL's entry point.
#include "app/cli.h"

int main(int argc, char** argv) {
  return torvel::runTorvel(argc, argv);
}
