// run_main.cpp: the entry point of `run`.
int main() { return 0; }
