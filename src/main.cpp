/*
 * Passes the process arguments straight to lib::run.
 */
#include "lib/escritorio/aplicacion.hpp"

int main(int argc, char** argv) { lib::run(argc, argv); }
