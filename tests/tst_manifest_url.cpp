// The distributor's manifest address, checked when the build is configured:
// the same check that CMakeLists.txt runs, run alone.
#include <QProcess>
#include <QtTest>

// Runs cmake in script mode on the manifest check, once per URL. It expects exit code 0 for
// accepted URLs and a failure with a message for rejected ones.
class ManifestUrlTest : public QObject {
    Q_OBJECT
private slots:
    // Besides the empty string, only https addresses with a host and a path ending in
    // software-manifest.csv pass. Blanks and quotes fail even inside an otherwise valid address.
    void configureCheck_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty: no update check") << "" << true;
        QTest::newRow("https with a host")
            << "https://downloads.example.org/corvane/software-manifest.csv" << true;
        QTest::newRow("port and IPv6 host") << "https://[2001:db8::1]:8443/software-manifest.csv" << true;
        QTest::newRow("plain http") << "http://downloads.example.org/software-manifest.csv" << false;
        QTest::newRow("no host") << "https:///software-manifest.csv" << false;
        QTest::newRow("no path") << "https://downloads.example.org" << false;
        QTest::newRow("another file") << "https://downloads.example.org/versions.csv" << false;
        QTest::newRow("a blank inside") << "https://downloads example.org/software-manifest.csv" << false;
        QTest::newRow("a quote inside") << "https://example.org/a\"b/software-manifest.csv" << false;
        QTest::newRow("not an address") << "corvane.example" << false;
    }
    void configureCheck()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        const QString cmake = qEnvironmentVariable("CORVANE_CMAKE");
        const QString source = qEnvironmentVariable("CORVANE_SOURCE_DIR");
        // Both variables come from ctest; run alone, the test skips instead of failing.
        if (cmake.isEmpty() || source.isEmpty())
            QSKIP("run by ctest, which names cmake and the source folder");
        QProcess p;
        // The -D comes before -P, so the variable is already defined when the script runs.
        p.start(cmake, {"-DCORVANE_MANIFEST_URL=" + url, "-P", source + "/cmake/manifest_url.cmake"});
        // Allows 20 s for cmake to finish; a hang fails the row.
        QVERIFY(p.waitForFinished(20000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QCOMPARE(p.exitCode() == 0, accepted);
        if (!accepted)
            QVERIFY2(err.contains("CORVANE_MANIFEST_URL must"), qPrintable(err));
    }
};

QTEST_MAIN(ManifestUrlTest)
#include "tst_manifest_url.moc"
