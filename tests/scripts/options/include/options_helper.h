// Found through the include directory given on the command line.
int helperValue() { return 17; }
