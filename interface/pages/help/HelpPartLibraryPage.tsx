import { Callout, HelpTable, NumberedSections, Term } from "./helpElements";
import type { HelpSection } from "./helpElements";

const SECTIONS: HelpSection[] = [
  {
    title: "可以做什么",
    body: (
      <ul>
        <li>按料号、厂商代码或描述搜索器件；</li>
        <li>添加、编辑和删除器件；</li>
        <li>从材料库为器件指定材料；</li>
        <li>附加热模型文件；</li>
        <li>从 Excel 批量导入，以及导出整个器件库。</li>
      </ul>
    ),
  },
  {
    title: "工具栏",
    body: (
      <>
        <h4>Import from Excel</h4>
        <p>
          读取 <code>.xlsx</code> 或 <code>.xls</code> 文件的第一个工作表。列标题匹配时不区分大小写，并接受常见的别名，所以其他工具导出的表格通常可以直接导入。没有料号的行会被跳过；料号已存在的行会覆盖该记录，而不是新增一条重复记录。
        </p>
        <h4>Export Library</h4>
        <p>
          把整个器件库保存为工作簿，默认文件名 <code>Part Library.xlsx</code>；完成提示中提供 <Term>Open File</Term> 和 <Term>Open Folder</Term>。
        </p>
        <h4>Save Template</h4>
        <p>
          写出一个只有列标题的空工作簿，默认文件名 <code>Library Template.xlsx</code>，可作为批量导入的起点。
        </p>
        <h4>Search</h4>
        <p>
          匹配料号、厂商代码和描述，不匹配封装类型、Footprint 或材料；<code>x</code> 按钮清除搜索。
        </p>
      </>
    ),
  },
  {
    title: "添加或编辑器件",
    body: (
      <>
        <p>
          <Term>Add New Part</Term> 打开编辑器；点击某一行的铅笔图标可编辑该器件。
        </p>
        <HelpTable
          head={["字段", "说明"]}
          rows={[
            ["Part Number", "必填，唯一键——以已存在的料号保存会替换该记录"],
            ["Vendor Code", "自由文本"],
            ["Description", "自由文本"],
            ["Default Power (W)", "放置实例无功耗时的默认值"],
            ["Rjb (K/W)", "结到板热阻"],
            ["Rjc (K/W)", "结到壳热阻"],
            ["Tj Limit (°C)", "最大结温"],
            ["Tc Limit (°C)", "最大壳温"],
            ["Package Type", "封装族，例如 QFN 或 BGA"],
            ["Height (mm)", "影响 3D 挤出、STEP 实体和导热垫放置"],
            ["Material", "从材料库选择"],
            ["Thermal Model", "附加热模型文件"],
          ]}
        />
        <Callout title="建议填写高度">
          没有高度的器件在所有需要高度的地方都按 1.5 mm 处理，这对小型无源器件合适，但不适合对热有影响的器件。
        </Callout>
      </>
    ),
  },
  {
    title: "材料与热模型",
    body: (
      <>
        <p>
          <Term>Material</Term> 是一个下拉列表，包含材料库中的所有材料以及 <Term>None</Term>。列表在打开页面时加载，所以在别处新增的材料要重新打开页面后才会出现。
        </p>
        <p>关联按材料名称保存，而不是固定引用：重命名或删除一种材料，不会更新引用它的器件。</p>
        <p>
          <Term>Thermal Model</Term> 用于附加文件：<Term>Upload Model</Term>（附加文件之后变为 <Term>Replace Model</Term>）选择文件，文件会被复制到程序的数据文件夹中，所以源文件移动之后仍然可用。文件名去掉扩展名后即为 FloEFD Excel 导出中的 Thermal Model ID。
        </p>
      </>
    ),
  },
  {
    title: "表格与分页",
    body: (
      <>
        <p>
          列：Part Number、Vendor Code、Description、Power (W)、Rjb、Rjc、Material、Tj Limit、Model、Actions。
        </p>
        <ul>
          <li>Model 列只对带有热模型的器件显示下载图标；</li>
          <li>Actions 列包含编辑和删除，删除前会要求确认，删除后无法撤销；</li>
          <li>行按料号排序；底部的分页器显示器件数量，每页可选 25、50 或 100 行。</li>
        </ul>
      </>
    ),
  },
  {
    title: "Excel 列",
    body: (
      <>
        <p>
          导入、导出和模板使用同一列顺序：Part Number、Vendor Code、Description、Power、Rjb、Rjc、Tj Limit、Tc Limit、Package Type、Footprint、Height、Material、Thermal Model Path。
        </p>
        <Callout title="Footprint 仅用于导入">
          Footprint 会被保存和导出，但添加和编辑对话框中没有这个字段，只能通过 Excel 导入填写。
        </Callout>
      </>
    ),
  },
  {
    title: "团队共享库",
    body: (
      <p>
        器件库保存在一个数据库文件中，位置由你决定。把它放在共享网络盘上，所有人都使用同一份数据，同事添加的器件立即可用。如何让程序指向共享位置，请看
        <a href="/help/settings">设置与数据</a>页面。
      </p>
    ),
  },
  {
    title: "故障排除",
    body: (
      <>
        <h4>导入报告的器件数少于表格行数</h4>
        <p>料号为空的行会被跳过，重复的料号会合并为一条记录。</p>
        <h4>导入的值落入错误字段</h4>
        <p>列标题匹配依赖能识别的名称；模板中的列标题就是这些名称。</p>
        <h4>新添加的材料不在下拉列表中</h4>
        <p>材料列表在打开页面时加载；离开页面再回来即可刷新。</p>
        <h4>表格为空</h4>
        <p>
          先清空搜索框；如果表格仍然为空，请检查 <Term>Tool &gt; Option</Term> 中的数据库路径。窗口底部的状态栏显示当前数据库中的器件数量。
        </p>
        <h4>库数据未进入已打开的工程</h4>
        <p>
          匹配在导入时进行；编辑器件库之后，<Term>Library &gt; Refresh From Library</Term> 会把新的数值拉取到打开的项目中。
        </p>
      </>
    ),
  },
];

/** "/help/part-library". */
export function HelpPartLibraryPage() {
  return (
    <>
      <h1>器件库指南</h1>
      <p>
        器件库保存可复用的热数据：录入一次，之后每个放置了该料号的项目都会得到它的功耗、热阻、高度和材料。器件库从 <Term>Library &gt; Components Library</Term> 打开。
      </p>
      <NumberedSections sections={SECTIONS} />
    </>
  );
}
