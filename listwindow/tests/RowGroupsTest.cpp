// The list window's row order (RowGroups) against the order worked out afresh: a stable sort of
// the rows by group. Chunks of a few rows, so that every move splits, empties and refills them.

#include "listwindow/RowGroups.h"

#include <QTest>
#include <algorithm>
#include <numeric>
#include <random>

class RowGroupsTest : public QObject {
    Q_OBJECT
private slots:
    void movesKeepTheOrder_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("chunkRows");
        QTest::addColumn<int>("moved"); // rows moved on each round, at most
        QTest::newRow("no rows") << 0 << 3 << 0;
        QTest::newRow("one row") << 1 << 1 << 1;
        QTest::newRow("a few at a time") << 500 << 3 << 7;
        QTest::newRow("most at once") << 500 << 4 << 400;
        QTest::newRow("large chunks") << 2000 << 64 << 300;
    }
    void movesKeepTheOrder()
    {
        QFETCH(int, rows);
        QFETCH(int, chunkRows);
        QFETCH(int, moved);
        constexpr std::uint8_t kGroups = 5;
        std::mt19937 Random(std::uint32_t(rows * 31 + chunkRows));
        std::vector<std::uint8_t> Group(static_cast<std::size_t>(rows));
        for (std::uint8_t &Each : Group)
            Each = std::uint8_t(Random() % 2 == 0 ? kGroups - 1 : Random() % kGroups);
        RowGroups Order(kGroups, Group, std::size_t(chunkRows));
        for (int Round = 0; Round < 30; ++Round) {
            std::vector<std::uint32_t> Expected(Group.size());
            std::iota(Expected.begin(), Expected.end(), 0u);
            std::stable_sort(Expected.begin(), Expected.end(),
                             [&](std::uint32_t A, std::uint32_t B) { return Group[A] < Group[B]; });
            QCOMPARE(Order.size(), Expected.size());
            for (std::size_t Place = 0; Place < Expected.size(); ++Place) {
                QCOMPARE(Order.at(Place), Expected[Place]);
                QCOMPARE(Order.placeOf(Expected[Place], Group[Expected[Place]]), Place);
            }
            // Each round moves some rows, each once, to another group; rows near each other
            // often move together, as the run's rows finish.
            std::vector<RowGroups::Move> Moves;
            std::vector<bool> Taken(Group.size());
            const int Count = moved == 0 ? 0 : int(Random() % std::uint32_t(moved)) + 1;
            const std::uint32_t From = rows == 0 ? 0 : Random() % std::uint32_t(rows);
            for (int Each = 0; Each < Count; ++Each) {
                const std::uint32_t Row = Each % 2 == 0
                                              ? (From + std::uint32_t(Each)) % std::uint32_t(rows)
                                              : Random() % std::uint32_t(rows);
                const auto To = std::uint8_t(Random() % kGroups);
                if (Taken[Row] || To == Group[Row])
                    continue;
                Taken[Row] = true;
                Moves.push_back({Row, Group[Row], To});
                Group[Row] = To;
            }
            Order.move(Moves);
        }
    }
};

QTEST_GUILESS_MAIN(RowGroupsTest)
#include "RowGroupsTest.moc"
