#pragma once
// The benchmark suites; each prints its rows, every figure with its reference of the same run.
void BenchDownloadPaced(int runs);
void BenchDownloadUnpaced(int runs);
void BenchFiles(int runs);
void BenchViews(int runs);
void BenchStartUp(int runs);
void BenchHandOver(int runs);
