/*
 * Program entry point; hands the arguments to quoril::run and returns its status.
 */
#include "application.h"

int main(int argc, char** argv) {
  return quoril::run(argc, argv);
}
