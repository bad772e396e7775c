// The peak memory of a C++ program that does nothing.
int main() { return 0; }
