-- The help document is installed alone: links to the other documents of docs/ would lead
-- nowhere on the user's machine, so they keep their text and lose the link.
function Link(link)
  if link.target:match("^[^:/]+%.md$") or link.target:match("^[^:/]+%.md#") then
    return link.content
  end
end
