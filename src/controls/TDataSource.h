// A plain link from lists and panes to the query they show.
#pragma once

#include <algorithm>
#include <vector>

class TZQuery;

// A control shown through a data source; told when the source goes away.
class DataLink {
public:
    virtual void dataSourceDestroyed() = 0;

protected:
    ~DataLink() = default;
};

class TDataSource {
public:
    explicit TDataSource(TZQuery& dataSet) : m_dataSet(dataSet) {}
    // A data source dies before its query: unlinking the controls here leaves none of
    // them listening to a query that is about to go.
    ~TDataSource()
    {
        const std::vector<DataLink*> links = m_links;
        for (DataLink* link : links)
            link->dataSourceDestroyed();
    }
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TZQuery& DataSet() const { return m_dataSet; }

    void link(DataLink* link) { m_links.push_back(link); }
    void unlink(DataLink* link) { m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end()); }

private:
    TZQuery& m_dataSet;
    std::vector<DataLink*> m_links;
};
