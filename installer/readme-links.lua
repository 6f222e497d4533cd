-- Each help document (one per language) is installed alone. The settings reference (the
-- document named by the metadata "appendix", docs/settings.md) becomes its appendix, and links
-- to it lead there; links to the other documents of docs/, which are not installed, keep
-- their text and lose the link.
local appendix_name, appendix_id

local function add_appendix(doc)
  local path = pandoc.utils.stringify(doc.meta.appendix or "")
  if path == "" then
    return nil
  end
  local file = assert(io.open(path, "r"))
  local appendix = pandoc.read(file:read("a"), "gfm")
  file:close()
  appendix_name = path:match("([^/]+)$")
  for _, block in ipairs(appendix.blocks) do
    if appendix_id == nil and block.t == "Header" and block.level == 1 then
      appendix_id = block.identifier
    end
    doc.blocks:insert(block)
  end
  doc.meta.appendix = nil
  return doc
end

local function relink(link)
  local name, fragment = link.target:match("^([^:/#]+%.md)(#?.*)$")
  if name == nil then
    return nil
  end
  if name == appendix_name and appendix_id ~= nil then
    link.target = fragment ~= "" and fragment or ("#" .. appendix_id)
    return link
  end
  return link.content
end

return { { Pandoc = add_appendix }, { Link = relink } }
